// What a file operation gives back: its value, or the file that failed and
// why. Storage and the exchange return these; the layers above pass them on
// and build their messages from `path` and `reason` where they show them.
//
// Result<T> follows std::expected (C++23): has_value(), value(), error(),
// operator* and operator->. Status is Result<void>: success, or the failure.
#pragma once

#include <QString>

#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>

namespace tw {

struct FileError {
    // The file (or folder) that failed; empty when no one file did.
    QString path;
    // Why, as a message shows it: the system's text for `code`, or the
    // program's own words when the system reported nothing (a file too
    // large, not a regular file...).
    QString reason;
    // The errno of the failure; 0 when the reason is the program's own.
    int code = 0;

    // The failure of a system call on path, reason in the system's words.
    static FileError FromErrno(QString path, int err);
    // A failure the program finds itself, with its reason.
    static FileError Because(QString path, QString reason) {
        return FileError{std::move(path), std::move(reason), 0};
    }
};

template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(FileError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // The value; only when there is one.
    T& value() & { return checked(std::get_if<0>(&v_)); }
    const T& value() const& { return checked(std::get_if<0>(&v_)); }
    T&& value() && { return std::move(checked(std::get_if<0>(&v_))); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // The failure; only when there is no value.
    const FileError& error() const { return checked(std::get_if<1>(&v_)); }

  private:
    template <class U> static U& checked(U* p) {
        if (!p) std::abort();
        return *p;
    }
    std::variant<T, FileError> v_;
};

template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(FileError error) : error_(std::move(error)) {}

    bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }
    // The failure; only when there is one.
    const FileError& error() const {
        if (!error_) std::abort();
        return *error_;
    }

  private:
    std::optional<FileError> error_;
};

using Status = Result<void>;

// Success of a Status.
inline Status Done() {
    return {};
}

} // namespace tw
