#include "storage/FileIO.h"

#include "model/AppState.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

const char* const kOpenFailureText =
    "Error - One of the program's data files cannot be opened !   \r\n\r\n"
    "Either another application has opened it or there is a fault in the Windows file "
    "locking system.    \r\n\r\n"
    "Please restart your computer.    ";

namespace {

QByteArray Native(const QString& path) {
    return path.toLocal8Bit();
}

bool IsAccessError(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case EISDIR:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void EndWithMessage(const QString& text) {
    services().dialogs->message(text, app().AppTitle, MessageIcon::Exclamation);
    EndProgram(1);
}

} // namespace

void DataFileFailure(const QString& path, const char* what, int err) {
    EndWithMessage(QStringLiteral("Error - The data file %1 cannot be %2: %3.   ")
                       .arg(path, QLatin1String(what), QString::fromLocal8Bit(strerror(err))));
}

DataFile OpenDataFile(const QString& path) {
    if (FileExists(path)) services().env->setNormalAttributes(path);
    int fd = ::open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        if (IsAccessError(err)) EndWithMessage(QString::fromLatin1(kOpenFailureText));
        DataFileFailure(path, "opened", err);
    }
    return DataFile(fd, path);
}

qint64 DataFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno);
    return st.st_size;
}

QByteArray DataFile::read(qint64 pos, qint64 n) const {
    QByteArray out;
    if (n <= 0) return out;
    out.resize(n);
    qint64 got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, out.data() + got, size_t(n - got), off_t(pos + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (r == 0) break;
        got += r;
    }
    out.truncate(got);
    return out;
}

void DataFile::write(qint64 pos, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        ssize_t r =
            ::pwrite(fd_, bytes.constData() + done, size_t(bytes.size() - done), off_t(pos + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += r;
    }
}

void DataFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void DataFile::fail(int err) const {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    DataFileFailure(path_, "read or written", err);
}

void MakeFolder(const QString& folder, int mode) {
    QString path = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    if (path.isEmpty()) return;
    ::mkdir(Native(path).constData(), mode_t(mode));
}

QString SpecialFolder(int id, int /*owner*/) {
    return services().env->specialFolder(id);
}

bool FileExists(const QString& path) {
    struct stat st {};
    return ::stat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void DeleteDataFile(const QString& path) {
    ::unlink(Native(path).constData());
}

QString WithSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace tw
