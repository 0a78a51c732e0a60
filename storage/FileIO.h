// Files, folders and paths. Every data file is opened through OpenDataFile,
// used, and closed again before the handler that opened it returns.
#pragma once

#include <QByteArray>
#include <QString>

namespace tw {

// The text of the box shown when a data file cannot be opened.
extern const char* const kOpenFailureText;

// An open data file. Closed by close() or when it goes out of scope.
class DataFile {
  public:
    DataFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    DataFile(DataFile&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    DataFile& operator=(DataFile&&) = delete;
    ~DataFile() { close(); }

    qint64 size() const;
    // Up to n bytes from byte offset pos (0-based); fewer at the end of the file.
    QByteArray read(qint64 pos, qint64 n) const;
    QByteArray readAll() const { return read(0, size()); }
    void write(qint64 pos, const QByteArray& bytes);
    void close();
    const QString& path() const { return path_; }

  private:
    [[noreturn]] void fail(int err) const;
    mutable int fd_ = -1;
    QString path_;
};

// Opens path for reading and writing, creating it empty when missing, after
// making an existing file writable by its owner. A file the program may not
// open shows kOpenFailureText and ends the program; any other failure shows
// its reason and ends the program too.
DataFile OpenDataFile(const QString& path);

// Shows "the data file <path> cannot be <what>: <reason>" and ends the
// program: nothing goes on after a data file failed half way.
[[noreturn]] void DataFileFailure(const QString& path, const char* what, int err);

// Creates the one folder named by folder (which ends in "/"); any failure is
// ignored.
void MakeFolder(const QString& folder, int mode = 0777);
// A shell folder: the path without a trailing "/", or "<bad>".
QString SpecialFolder(int id, int owner = 0);

bool FileExists(const QString& path);
// Deletes a file; a missing file is not an error.
void DeleteDataFile(const QString& path);

// path with a "/" appended unless it already ends in one.
QString WithSlash(const QString& path);

} // namespace tw
