#include "storage/ExchangeFiles.h"

#include "storage/DataPaths.h"
#include "storage/FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// A data file opened for reading only, never through a link at its name;
// nothing when there is no file; why not when it cannot be opened (a link at
// its name among them) or is not a regular file.
Result<std::optional<DataFile>> TryOpenForReading(const QString& path) {
    const int fd = OpenNoFollow(path, O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0 && errno == ENOENT) return std::optional<DataFile>();
    if (fd < 0) return FileError::FromErrno(path, errno);
    std::optional<DataFile> f(std::in_place, fd, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FileError::FromErrno(path, errno);
    if (!S_ISREG(st.st_mode))
        return FileError::FromErrno(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return f;
}

// The same for the reads that end the program on a failure, as every data
// file does.
std::optional<DataFile> OpenForReading(const QString& path) {
    Result<std::optional<DataFile>> f = TryOpenForReading(path);
    if (!f) ExitOnDataFileFailure(f.error(), "read");
    return std::move(*f);
}

// At most n bytes from the start of the file at path (none when there is no
// file), or why they cannot be read.
Result<QByteArray> TryReadStart(const QString& path, qint64 n) {
    Result<std::optional<DataFile>> f = TryOpenForReading(path);
    if (!f) return f.error();
    if (!*f) return QByteArray();
    return (*f)->tryRead(0, n);
}

// Why an export may not replace what is at path: anything but a regular
// file (a named pipe, a device, a socket, a folder; through a link too). A
// link to a regular file is itself replaced, and what it points at is left
// alone. Empty when the export may go there, or when nothing is there.
QString NotAFile(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    const char* what = S_ISDIR(st.st_mode)                          ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a named pipe"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "something else";
    return QStringLiteral("it is %1, not a regular file").arg(QLatin1String(what));
}

bool IsNameOfFreshFile(const char* name, const QByteArray& prefix) {
    // The prefix, then the six letters or digits mkostemp puts in.
    if (std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0) return false;
    const char* rest = name + prefix.size();
    if (std::strlen(rest) != 6) return false;
    for (const char* c = rest; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

} // namespace

void RemoveStaleExportFiles(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash < 0 || name.isEmpty()) return;
    const QByteArray prefix = QFile::encodeName(QStringLiteral(".tw-") + name) + '.';
    const QByteArray folder = QFile::encodeName(path.left(slash + 1));
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    const time_t before = ::time(nullptr) - kStaleExportSeconds;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!IsNameOfFreshFile(e->d_name, prefix)) continue;
        // Only what an export made: a regular file of ours, readable by us
        // alone, and not written to for longer than any export runs.
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600 || st.st_mtime >= before)
            continue;
        ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
}

std::array<ContactRecord, kSlotsPerGroup> ReadGroupRecordsOrExit(const QString& folder, int group) {
    Result<std::array<ContactRecord, kSlotsPerGroup>> records = ReadGroupRecords(folder, group);
    if (!records) ExitOnDataFileFailure(records.error(), "read");
    return *records;
}

ContactRecord ReadGroupRecordOrExit(const QString& folder, int group, int slot) {
    QByteArray bytes;
    if (std::optional<DataFile> f = OpenForReading(GroupFilePath(folder, group)))
        bytes = f->read(qint64(slot) * ContactRecord::kSize, ContactRecord::kSize);
    return ContactRecord::fromBytes(bytes, BlankContact());
}

std::vector<GroupNameRecord> ReadStoredGroupNamesOrExit(const QString& folder) {
    Result<std::vector<GroupNameRecord>> names = ReadStoredGroupNames(folder);
    if (!names) ExitOnDataFileFailure(names.error(), "read");
    return std::move(*names);
}

StoredNotes ReadStoredNotesOrExit(const QString& path, qint64 maxBytes) {
    Result<StoredNotes> notes = ReadStoredNotes(path, maxBytes);
    if (!notes) ExitOnDataFileFailure(notes.error(), "read");
    return std::move(*notes);
}

Result<std::array<ContactRecord, kSlotsPerGroup>> ReadGroupRecords(const QString& folder,
                                                                   int group) {
    const Result<QByteArray> all =
        TryReadStart(GroupFilePath(folder, group), qint64(kSlotsPerGroup) * ContactRecord::kSize);
    if (!all) return all.error();
    std::array<ContactRecord, kSlotsPerGroup> records;
    for (int s = 0; s < kSlotsPerGroup; ++s)
        records[size_t(s)] = ContactRecord::fromBytes(
            all->mid(qsizetype(s) * ContactRecord::kSize, ContactRecord::kSize), BlankContact());
    return records;
}

Result<std::vector<GroupNameRecord>> ReadStoredGroupNames(const QString& folder) {
    const Result<QByteArray> all =
        TryReadStart(GroupNamesPath(folder), qint64(kGroupCount) * GroupNameRecord::kSize);
    if (!all) return all.error();
    std::vector<GroupNameRecord> names;
    names.reserve(kGroupCount);
    for (int g = 0; g < kGroupCount; ++g)
        names.push_back(GroupNameRecord::fromBytes(
            all->mid(qsizetype(g) * GroupNameRecord::kSize, GroupNameRecord::kSize),
            BlankGroupName()));
    return names;
}

Result<StoredNotes> ReadStoredNotes(const QString& path, qint64 maxBytes) {
    Result<std::optional<DataFile>> f = TryOpenForReading(path);
    if (!f) return f.error();
    StoredNotes notes;
    if (!*f) return notes;
    const Result<qint64> size = (*f)->trySize();
    if (!size) return size.error();
    notes.size = *size;
    notes.whole = notes.size <= maxBytes;
    if (!notes.whole) return notes;
    Result<QByteArray> bytes = (*f)->tryRead(0, notes.size);
    if (!bytes) return bytes.error();
    notes.bytes = std::move(*bytes);
    return notes;
}

Result<QByteArray> ReadImportFile(const QString& path) {
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileError::FromErrno(path, errno);
    std::optional<FileError> failure;
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        failure = FileError::FromErrno(path, errno);
    } else if (!S_ISREG(st.st_mode)) {
        failure = FileError::Because(path, QStringLiteral("it is not a regular file"));
    } else if (st.st_size > kMaxImportBytes) {
        failure = FileError::Because(
            path, QStringLiteral("it is %1 MB, and an import reads files of up to %2 MB")
                      .arg((st.st_size + (1 << 20) - 1) >> 20)
                      .arg(kMaxImportBytes >> 20));
    } else {
        // Up to the limit and one byte more, in case the file grows meanwhile.
        bytes.reserve(qsizetype(st.st_size));
        char chunk[1 << 16];
        qsizetype got = 0;
        while (got <= kMaxImportBytes) {
            const ssize_t r = ::read(fd, chunk, sizeof chunk);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) failure = FileError::FromErrno(path, errno);
            if (r <= 0) break;
            bytes.append(chunk, r);
            got += r;
        }
        if (!failure && got > kMaxImportBytes)
            failure = FileError::Because(
                path,
                QStringLiteral("it grew past %1 MB while it was read").arg(kMaxImportBytes >> 20));
    }
    ::close(fd);
    if (failure) return *failure;
    return bytes;
}

Status WriteExportFile(const QString& path, const QByteArray& bytes) {
    if (const QString why = NotAFile(path); !why.isEmpty()) return FileError::Because(path, why);
    RemoveStaleExportFiles(path);
    FreshFile fresh(path, 0600);
    fresh.write(bytes.constData(), bytes.size());
    if (Status s = fresh.flush(); !s) return s;
    // Once more, just before the new file takes the name.
    if (const QString why = NotAFile(path); !why.isEmpty()) return FileError::Because(path, why);
    return fresh.commit();
}

bool PathLiesIn(const QString& path, const QString& folder) {
    const QString there = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString data = QFileInfo(folder).canonicalFilePath();
    return !there.isEmpty() && there == data;
}

} // namespace tw
