// Files, folders and paths. Every data file is opened through
// OpenDataFileOrExit (or, only to be read as it is, through OpenNoFollow),
// used, and closed again before the handler that opened it returns.
//
// A data file that fails half way ends the program (ExitOnDataFileFailure):
// nothing goes on after that. Those that may do so say it in their name; the
// members of an open DataFile (read, write, writeRecord, size, truncate,
// sync) do too, and tryWriteRecord returns the failure instead.
#pragma once

#include "storage/FileResult.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tw {

// The first line of the box shown when a data file cannot be opened; the
// file's path and the system's reason follow it.
extern const char* const kOpenFailureText;
QString OpenFailureText(const FileError& failure);

// open() that never follows a symbolic link at the file's own name (a link
// there fails with ELOOP) and retries on EINTR.
int OpenNoFollow(const QString& path, int flags, int mode);

// An open data file. Closed by close() or when it goes out of scope.
class DataFile {
  public:
    DataFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    DataFile(DataFile&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)), held_(o.held_) {
        o.fd_ = -1;
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    DataFile& operator=(DataFile&&) = delete;
    ~DataFile() { close(); }

    qint64 size() const;
    // Up to n bytes from byte offset pos (0-based); fewer at the end of the file.
    QByteArray read(qint64 pos, qint64 n) const;
    QByteArray readAll() const { return read(0, size()); }
    // The same without ending the program: the size or the bytes, or the
    // failure.
    Result<qint64> trySize() const;
    Result<QByteArray> tryRead(qint64 pos, qint64 n) const;
    void write(qint64 pos, const QByteArray& bytes);
    // Writes record `index` of a file of records the size of `blank`. A file
    // that ends before the record is first filled up with blank records, so
    // every record never written reads as blank.
    //
    // While another copy of the program replaces the file whole (see
    // OpenForReplacingOrExit), a record write waits, and then goes into the file
    // that bears the name: never into one whose name a replacement has taken.
    void writeRecord(qint64 index, const QByteArray& bytes, const QByteArray& blank);

    // The same without ending the program: the failure of the write. A
    // record write that fails half way (a full disk) puts back the file's old
    // length and the record's old bytes: no half record is ever left.
    Status tryWriteRecord(qint64 index, const QByteArray& bytes, const QByteArray& blank);
    // Cuts the file to `size` bytes (or fills it up to there with zero bytes).
    void truncate(qint64 size);
    // Flushes what was written to the disk.
    void sync();
    void close();
    const QString& path() const { return path_; }

  private:
    friend DataFile OpenForReplacingOrExit(const QString& path);
    [[noreturn]] void fail(int err) const;
    int readAt(qint64 pos, qint64 n, QByteArray& out) const;
    int writeAt(qint64 pos, const QByteArray& bytes);
    int writeRecordAt(qint64 index, const QByteArray& bytes, const QByteArray& blank);
    // Takes the lock of the file (shared for record writes, exclusive for a
    // replacement) and makes sure the file is still the one that bears the
    // name, opening that one instead when it is not; 0 or errno.
    int holdName(int lockKind);
    bool namesThisFile() const;
    mutable int fd_ = -1;
    QString path_;
    bool held_ = false;
};

// Opens an existing data file through OpenDataFileOrExit for a replacement of
// the whole file (FreshFile, then rename): until the returned file is closed, no
// record write of any copy of the program goes into it; such writes wait and
// then go into the file that has the name by then, so none is lost.
DataFile OpenForReplacingOrExit(const QString& path);

// A new file beside `target` under a name of its own (no two writers share
// one, and no group file pattern matches it: it starts with a dot), which
// takes the target's name in one step once it is complete and on the disk.
// Removed again when it goes out of scope uncommitted. Its mode is that of a
// new data file, or `mode` when one is given.
class FreshFile {
  public:
    explicit FreshFile(const QString& target, int mode = -1);
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;
    ~FreshFile();

    // Success so far, or the first failure.
    Status status() const;
    // Gives the new file the permissions and the group of the file at
    // `path` (as far as the user may), so that a replacement takes nothing
    // away from the other users of a shared folder.
    void takeModeOf(const QString& path);
    void write(const char* data, qint64 n);
    // Starts writing what was written to the disk, without waiting: many
    // files flushed together then cost little more than one.
    void startFlush();
    // Waits until the file is on the disk.
    Status flush();
    // Waits until the file's bytes are on the disk, leaving the rest of the
    // flush (the file's size and place) to flush(); for many files, flushing
    // all their bytes first lets one flush complete them all together.
    // Failures are left to flush.
    void flushBytes();
    // Flushes the file (unless done), gives it the target's name and, with
    // `syncFolder`, flushes the folder.
    Status commit(bool syncFolder = true);

  private:
    QString target_;
    QString folder_;
    QByteArray path_;
    int fd_ = -1;
    int err_ = 0;
    bool flushed_ = false;
};

// Removes the files of FreshFiles that a crash left in `folder`, once they
// are older than any save still running can be.
void RemoveStaleFreshFiles(const QString& folder);

// Replaces the file at `target` with `bytes` through a FreshFile.
Status ReplaceFile(const QString& target, const QByteArray& bytes);

// Named points between the steps of a change that spans several files. Tests
// stop the program at one of them, as a crash would, to show that nothing is
// lost from any of them; in the program they do nothing.
void StepDone(const char* step);
void SetStepHook(std::function<void(const char*)> hook);

// Opens path for reading and writing, creating it empty when missing, after
// making an existing file of the user's writable by its owner. A symbolic
// link at the file's name is never followed. A file the program may not
// open shows kOpenFailureText and ends the program; any other failure shows
// its reason and ends the program too.
DataFile OpenDataFileOrExit(const QString& path);

// Success when OpenDataFileOrExit(path) would open the file (or create it,
// when it is missing), else the failure it would end the program with;
// nothing is shown and nothing is created.
Status CanOpenDataFile(const QString& path);

// Shows "the data file <path> cannot be <what>: <reason>" and ends the
// program: nothing goes on after a data file failed half way.
[[noreturn]] void ExitOnDataFileFailure(const FileError& failure, const char* what);

// Creates the one folder named by folder (which ends in "/"); any failure is
// ignored.
void MakeFolder(const QString& folder, int mode = 0755);
// The user's application-data folder: the path without a trailing "/", or
// "<bad>".
QString UserAppDataFolder();

// True when path names a regular file (not a link to one).
bool FileExists(const QString& path);
// The size of the regular file at path; -1 when there is none.
qint64 FileSize(const QString& path);
// Flushes a folder's entries (after a rename in it); failures are ignored.
void SyncFolder(const QString& folder);
// Deletes a file; a missing file is not an error.
void DeleteDataFile(const QString& path);

// path with a "/" appended unless it already ends in one.
QString WithSlash(const QString& path);

} // namespace tw
