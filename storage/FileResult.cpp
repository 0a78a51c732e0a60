/*
 * Builds a FileError for a failed system call, with strerror's text as its reason.
 */
#include "storage/FileResult.h"

#include <cstring>

namespace tw {

FileError FileError::FromErrno(QString path, int err) {
    return FileError{std::move(path), QString::fromLocal8Bit(std::strerror(err)), err};
}

} // namespace tw
