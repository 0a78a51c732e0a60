/*
 * Wraps POSIX file calls for the data files: opening without following a link at the name,
 * positioned reads and writes, and whole-file replacement through a temporary file renamed over
 * its target. DataFile owns a descriptor, and once holdName has succeeded its held_ flag lets
 * later record writes skip the lock and name check until close. OpenForReplacingOrExit takes an
 * exclusive flock, so record writers in other copies wait and then reopen whatever file the name
 * points at. Failures either come back as a FileError built from errno, or go through fail and
 * ExitOnDataFileFailure, which show a box and end the program. FreshFile keeps its first error in
 * err_, so write, flush and commit can be called in turn without checks in between.
 */
#include "storage/FileIO.h"

#include "model/AppState.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

const char* const kOpenFailureText =
    "Error - One of the program's data files cannot be opened !   ";

namespace {

QByteArray Native(const QString& path) {
    return path.toLocal8Bit();
}

// These errno values mean the file exists but may not be opened for writing. OpenDataFileOrExit
// shows the fixed kOpenFailureText for them instead of the general failure text.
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

// Shows an exclamation box titled with the app's title, then ends with status 1; it never returns.
[[noreturn]] void EndWithMessage(const QString& text) {
    services().dialogs->message(text, app().AppTitle, MessageIcon::Exclamation);
    EndProgram(1);
}

} // namespace

// For example: "Error - The data file /d/Group3.dat cannot be read: <reason>.", and the program
// ends there.
void ExitOnDataFileFailure(const FileError& failure, const char* what) {
    EndWithMessage(QStringLiteral("Error - The data file %1 cannot be %2: %3.   ")
                       .arg(failure.path, QLatin1String(what), failure.reason));
}

// The fixed first line, a blank line, then the path and the reason, each on a CRLF-ended line.
QString OpenFailureText(const FileError& failure) {
    return QString::fromLatin1(kOpenFailureText) +
           QStringLiteral("\r\n\r\n%1:   \r\n%2.   ").arg(failure.path, failure.reason);
}

// O_NOFOLLOW only covers the last path component; links in the folders above it are still
// followed. Only EINTR is retried; any other failure returns -1 with errno left for the caller.
int OpenNoFollow(const QString& path, int flags, int mode) {
    int fd;
    do {
        fd = ::open(Native(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

namespace {

// The mode of a new data file: in a folder shared by a group (setgid, as the
// shared data folder is) the whole group may read and write it, whatever the
// umask; elsewhere the umask decides as usual.
std::optional<mode_t> SharedFileMode(const QString& path) {
    // Everything up to and including the last slash; a path without a slash gives an empty folder,
    // which is read as the current folder.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    struct stat st {};
    if (::stat(Native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), &st) == 0 &&
        (st.st_mode & S_ISGID) != 0)
        return mode_t(0660);
    return std::nullopt;
}

// Returns the descriptor, or -1 with errno set by the failing open.
int OpenOrCreate(const QString& path) {
    for (;;) {
        // An existing file is tried first, so its mode is never touched.
        int fd = OpenNoFollow(path, O_RDWR, 0);
        if (fd >= 0 || errno != ENOENT) return fd;
        const std::optional<mode_t> shared = SharedFileMode(path);
        // O_EXCL fails with EEXIST when another process creates the file between the two opens;
        // the loop then opens it as an existing file.
        fd = OpenNoFollow(path, O_RDWR | O_CREAT | O_EXCL, shared ? int(*shared) : 0644);
        if (fd >= 0) {
            // The mode given to open is reduced by the umask, so fchmod sets exactly 0660.
            if (shared) ::fchmod(fd, *shared);
            return fd;
        }
        if (errno != EEXIST) return fd; // else another writer made it just now
    }
}

} // namespace

namespace {

// Only a file its owner may not write needs its attributes made normal.
void MakeNormalIfReadOnly(const QString& path) {
    // lstat makes a link at the name fail the S_ISREG test, so it is left as it is.
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0)
        services().env->setNormalAttributes(path);
}

} // namespace

// A missing file counts as openable, because OpenOrCreate would create it. A read-only file of the
// user's is still made writable first, as the real open does.
Status CanOpenDataFile(const QString& path) {
    MakeNormalIfReadOnly(path);
    const int fd = OpenNoFollow(path, O_RDWR, 0);
    if (fd < 0) return errno == ENOENT ? Done() : FileError::FromErrno(path, errno);
    ::close(fd);
    return Done();
}

DataFile OpenDataFileOrExit(const QString& path) {
    MakeNormalIfReadOnly(path);
    int fd = OpenOrCreate(path);
    if (fd < 0) {
        const FileError failure = FileError::FromErrno(path, errno);
        // ELOOP is what a link at the name gives under O_NOFOLLOW. Both branches end the program,
        // so a DataFile is only ever built from a valid descriptor.
        if (IsAccessError(failure.code) || failure.code == ELOOP)
            EndWithMessage(OpenFailureText(failure));
        ExitOnDataFileFailure(failure, "opened");
    }
    return DataFile(fd, path);
}

qint64 DataFile::size() const {
    struct stat st {};
    // fail never returns, so st is read only after a successful fstat.
    if (::fstat(fd_, &st) != 0) fail(errno);
    return st.st_size;
}

QByteArray DataFile::read(qint64 pos, qint64 n) const {
    QByteArray out;
    if (const int err = readAt(pos, n, out)) fail(err);
    return out;
}

Result<qint64> DataFile::trySize() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return FileError::FromErrno(path_, errno);
    return qint64(st.st_size);
}

Result<QByteArray> DataFile::tryRead(qint64 pos, qint64 n) const {
    QByteArray out;
    if (const int err = readAt(pos, n, out)) return FileError::FromErrno(path_, err);
    return out;
}

void DataFile::write(qint64 pos, const QByteArray& bytes) {
    if (const int err = writeAt(pos, bytes)) fail(err);
}

void DataFile::writeRecord(qint64 index, const QByteArray& bytes, const QByteArray& blank) {
    if (const int err = writeRecordAt(index, bytes, blank)) fail(err);
}

Status DataFile::tryWriteRecord(qint64 index, const QByteArray& bytes, const QByteArray& blank) {
    if (const int err = writeRecordAt(index, bytes, blank)) return FileError::FromErrno(path_, err);
    return Done();
}

// With 100-byte records, a 250-byte file and index 4: at is 400 and end is 250, so old stays
// empty. fill is bytes 50 to 99 of blank, completing record 2, plus one whole blank for record 3;
// it is written at 250, then the record at 400.
int DataFile::writeRecordAt(qint64 index, const QByteArray& bytes, const QByteArray& blank) {
    // The shared lock comes first, so a replacement that holds LOCK_EX makes this write wait.
    if (const int err = holdName(LOCK_SH)) return err;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return errno;
    const qint64 recordSize = blank.size();
    const qint64 at = index * recordSize;
    const qint64 end = st.st_size;
    // What the record's place holds now, to be put back when the write stops
    // half way (a full disk): a record is written whole or not at all.
    QByteArray old;
    // Only bytes already in the file are kept, at most one record.
    if (at < end) readAt(at, std::min(recordSize, end - at), old);
    int err = 0;
    if (end < at) {
        // Complete a cut-off last record and add blank ones up to `index`, so
        // that no record the program did not write turns into zero bytes.
        QByteArray fill;
        if (end % recordSize != 0) fill += blank.mid(qsizetype(end % recordSize));
        while (end + fill.size() < at) fill += blank;
        err = writeAt(end, fill);
    }
    if (err == 0) err = writeAt(at, bytes);
    if (err != 0) {
        // Back to the old length and the old bytes; neither needs new room.
        struct stat now {};
        // Only a file that grew is cut, and only back to the length it had before this write.
        if (::fstat(fd_, &now) == 0 && now.st_size > end) {
            int r;
            do r = ::ftruncate(fd_, off_t(end));
            while (r != 0 && errno == EINTR);
        }
        // old is empty when the record lay wholly past the old end; then the truncation alone
        // undoes the write.
        if (!old.isEmpty()) writeAt(at, old);
    }
    return err;
}

void DataFile::truncate(qint64 size) {
    int r;
    do {
        r = ::ftruncate(fd_, off_t(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0) fail(errno);
}

// Compares device and inode of the open descriptor with whatever now sits at the name. Because
// lstat does not follow links, a link at the name never matches.
bool DataFile::namesThisFile() const {
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd_, &mine) != 0) return true; // nothing better to go to
    return ::lstat(Native(path_).constData(), &named) == 0 && named.st_dev == mine.st_dev &&
           named.st_ino == mine.st_ino;
}

// A replacement renames a new file over the name, so after waiting for the lock this descriptor
// may be the old, unlinked file. Each pass then opens the current file and locks it again, until
// the locked file is the named one.
int DataFile::holdName(int lockKind) {
    if (held_) return 0;
    for (;;) {
        // A file system without locks still writes; it only cannot wait for
        // a replacement.
        int r;
        do r = ::flock(fd_, lockKind);
        while (r != 0 && errno == EINTR);
        if (namesThisFile()) break;
        // Replaced while this copy waited or before: the file that has the
        // name now takes the write.
        const int fd = OpenOrCreate(path_);
        if (fd < 0) return errno;
        ::close(fd_);
        fd_ = fd;
    }
    held_ = true;
    return 0;
}

DataFile OpenForReplacingOrExit(const QString& path) {
    DataFile f = OpenDataFileOrExit(path);
    // holdName marks the file held, so its own record writes later skip the shared lock instead of
    // waiting on this exclusive one.
    if (const int err = f.holdName(LOCK_EX))
        ExitOnDataFileFailure(FileError::FromErrno(path, err), "opened");
    return f;
}

void DataFile::sync() {
    if (::fsync(fd_) != 0) fail(errno);
}

// pread leaves the file offset alone. Returns 0 at the end of the file, with out cut to the bytes
// read; on an error out keeps the bytes read so far.
int DataFile::readAt(qint64 pos, qint64 n, QByteArray& out) const {
    out.clear();
    if (n <= 0) return 0;
    out.resize(n);
    qint64 got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, out.data() + got, size_t(n - got), off_t(pos + got));
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            out.truncate(got);
            return err;
        }
        if (r == 0) break;
        got += r;
    }
    out.truncate(got);
    return 0;
}

// pwrite may write less than asked, so each pass goes on from where the last stopped. On an error,
// bytes already written stay in the file.
int DataFile::writeAt(qint64 pos, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        ssize_t r =
            ::pwrite(fd_, bytes.constData() + done, size_t(bytes.size() - done), off_t(pos + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += r;
    }
    return 0;
}

// Closing the descriptor releases its flock, and clearing held_ makes a later write take the lock
// again.
void DataFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
}

void DataFile::fail(int err) const {
    // Closing first drops any flock this descriptor holds while the box is shown. fd_ is mutable
    // so that const readers can fail too.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ExitOnDataFileFailure(FileError::FromErrno(path_, err), "read or written");
}

// A target "/d/Group3.dat" gives "/d/.tw-Group3.dat.XXXXXX", and mkostemp replaces the six X. When
// it fails, path_ stays empty, so the destructor unlinks nothing, and err_ makes every later call
// report the failure.
FreshFile::FreshFile(const QString& target, int mode) : target_(target) {
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    folder_ = target.left(slash + 1);
    QByteArray name = QFile::encodeName(folder_ + QStringLiteral(".tw-") + target.mid(slash + 1) +
                                        QStringLiteral(".XXXXXX"));
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        err_ = errno;
        return;
    }
    path_ = name;
    if (mode >= 0) {
        ::fchmod(fd_, mode_t(mode));
        return;
    }
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const std::optional<mode_t> shared = SharedFileMode(target);
    ::fchmod(fd_, shared ? *shared : 0644 & ~mask);
}

void FreshFile::takeModeOf(const QString& path) {
    struct stat st {};
    // Nothing is changed when the fresh file failed to open or nothing is at path.
    if (fd_ < 0 || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return;
    // The group first: changing it may clear the set-group-id bit.
    if (::fchown(fd_, uid_t(-1), st.st_gid) != 0) {
        // Not a group of the user's: the new file keeps the user's own.
    }
    ::fchmod(fd_, st.st_mode & 07777);
}

// commit clears path_, so only an uncommitted file is removed here.
FreshFile::~FreshFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.isEmpty()) ::unlink(path_.constData());
}

// A short write goes on from where it stopped. After the first error, this and every later write
// do nothing.
void FreshFile::write(const char* data, qint64 n) {
    for (qint64 done = 0; err_ == 0 && done < n;) {
        const ssize_t r = ::write(fd_, data + done, size_t(n - done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err_ = errno;
        done += r > 0 ? r : 0;
    }
}

void FreshFile::startFlush() {
    // Starts writeback without waiting. Its result is ignored; flush reports failures later.
    if (fd_ >= 0 && err_ == 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

Status FreshFile::status() const {
    if (err_ != 0) return FileError::FromErrno(target_, err_);
    return Done();
}

Status FreshFile::flush() {
    if (fd_ >= 0 && err_ == 0 && !flushed_) {
        // flushed_ keeps commit from running fsync a second time after an explicit flush.
        if (::fsync(fd_) != 0) err_ = errno;
        flushed_ = err_ == 0;
    }
    return status();
}

void FreshFile::flushBytes() {
    if (fd_ >= 0 && err_ == 0)
        ::sync_file_range(fd_, 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER);
}

Status FreshFile::commit(bool syncFolder) {
    if (fd_ < 0) return status();
    (void)flush();
    if (::close(fd_) != 0 && err_ == 0) err_ = errno;
    fd_ = -1;
    // The rename runs only after a successful fsync and close, so the name holds either the old
    // file or the whole new one. After a failure path_ is kept, and the destructor removes the
    // temporary file.
    if (err_ == 0 && ::rename(path_.constData(), QFile::encodeName(target_).constData()) != 0)
        err_ = errno;
    if (err_ != 0) return status();
    path_.clear();
    // Without this, the rename itself might not outlast a crash.
    if (syncFolder) SyncFolder(folder_);
    return Done();
}

void RemoveStaleFreshFiles(const QString& folder) {
    // Files named ".tw-*" last changed more than a day ago; symbolic links are left alone.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-24LL * 3600);
    const QDir dir(folder);
    for (const QFileInfo& f :
         dir.entryInfoList({QStringLiteral(".tw-*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (!f.isSymLink() && f.lastModified().toUTC() < before) DeleteDataFile(f.filePath());
}

Status ReplaceFile(const QString& target, const QByteArray& bytes) {
    // The mode of a new data file is used, and the folder is synced on commit.
    FreshFile fresh(target);
    fresh.write(bytes.constData(), bytes.size());
    return fresh.commit();
}

namespace {
// Empty until SetStepHook installs a hook, so StepDone does nothing by default.
std::function<void(const char*)> g_stepHook;
}

void StepDone(const char* step) {
    if (g_stepHook) g_stepHook(step);
}

void SetStepHook(std::function<void(const char*)> hook) {
    g_stepHook = std::move(hook);
}

void MakeFolder(const QString& folder, int mode) {
    QString path = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    if (path.isEmpty()) return;
    // The mode exactly as asked, whatever the umask takes away.
    if (::mkdir(Native(path).constData(), mode_t(mode)) == 0)
        ::chmod(Native(path).constData(), mode_t(mode));
}

QString UserAppDataFolder() {
    return services().env->userAppDataFolder();
}

bool FileExists(const QString& path) {
    struct stat st {};
    // lstat makes a link, even one to a regular file, give false.
    return ::lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

qint64 FileSize(const QString& path) {
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

void SyncFolder(const QString& folder) {
    // O_DIRECTORY makes a path that is not a folder fail, and then nothing is flushed.
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void DeleteDataFile(const QString& path) {
    ::unlink(Native(path).constData());
}

QString WithSlash(const QString& path) {
    // An empty path becomes "/".
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace tw
