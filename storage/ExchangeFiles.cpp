#include "storage/ExchangeFiles.h"

#include "storage/DataPaths.h"
#include "storage/FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// A data file opened for reading only, never through a link at its name;
// nothing when there is no file. A file that cannot be opened (a link at its
// name among them) ends the program, as every data file does.
std::optional<DataFile> OpenForReading(const QString& path) {
    const int fd = OpenNoFollow(path, O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0 && errno == ENOENT) return std::nullopt;
    if (fd < 0) DataFileFailure(path, "read", errno);
    std::optional<DataFile> f(std::in_place, fd, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) DataFileFailure(path, "read", errno);
    if (!S_ISREG(st.st_mode)) DataFileFailure(path, "read", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return f;
}

QString Reason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

std::array<ContactRecord, kSlotsPerGroup> ReadGroupRecords(const QString& folder, int group) {
    std::array<ContactRecord, kSlotsPerGroup> records;
    QByteArray all;
    if (std::optional<DataFile> f = OpenForReading(GroupFilePath(folder, group)))
        all = f->read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
    for (int s = 0; s < kSlotsPerGroup; ++s)
        records[size_t(s)] = ContactRecord::fromBytes(
            all.mid(qsizetype(s) * ContactRecord::kSize, ContactRecord::kSize), BlankContact());
    return records;
}

ContactRecord ReadGroupRecord(const QString& folder, int group, int slot) {
    QByteArray bytes;
    if (std::optional<DataFile> f = OpenForReading(GroupFilePath(folder, group)))
        bytes = f->read(qint64(slot) * ContactRecord::kSize, ContactRecord::kSize);
    return ContactRecord::fromBytes(bytes, BlankContact());
}

std::vector<GroupNameRecord> ReadStoredGroupNames(const QString& folder) {
    QByteArray all;
    if (std::optional<DataFile> f = OpenForReading(GroupNamesPath(folder)))
        all = f->read(0, qint64(kGroupCount) * GroupNameRecord::kSize);
    std::vector<GroupNameRecord> names;
    names.reserve(kGroupCount);
    for (int g = 0; g < kGroupCount; ++g)
        names.push_back(GroupNameRecord::fromBytes(
            all.mid(qsizetype(g) * GroupNameRecord::kSize, GroupNameRecord::kSize),
            BlankGroupName()));
    return names;
}

StoredNotes ReadStoredNotes(const QString& path, qint64 maxBytes) {
    StoredNotes notes;
    if (std::optional<DataFile> f = OpenForReading(path)) {
        notes.size = f->size();
        notes.whole = notes.size <= maxBytes;
        if (notes.whole) notes.bytes = f->read(0, notes.size);
    }
    return notes;
}

ImportFile ReadImportFile(const QString& path) {
    ImportFile file;
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.error = Reason(errno);
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = Reason(errno);
    } else if (!S_ISREG(st.st_mode)) {
        file.error = QStringLiteral("it is not a regular file");
    } else if (st.st_size > kMaxImportBytes) {
        file.error = QStringLiteral("it is %1 MB, and an import reads files of up to %2 MB")
                         .arg((st.st_size + (1 << 20) - 1) >> 20)
                         .arg(kMaxImportBytes >> 20);
    } else {
        // Up to the limit and one byte more, in case the file grows meanwhile.
        file.bytes.reserve(qsizetype(st.st_size));
        char chunk[1 << 16];
        qsizetype got = 0;
        while (got <= kMaxImportBytes) {
            const ssize_t r = ::read(fd, chunk, sizeof chunk);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) file.error = Reason(errno);
            if (r <= 0) break;
            file.bytes.append(chunk, r);
            got += r;
        }
        if (file.error.isEmpty() && got > kMaxImportBytes)
            file.error =
                QStringLiteral("it grew past %1 MB while it was read").arg(kMaxImportBytes >> 20);
        if (!file.error.isEmpty()) file.bytes.clear();
    }
    ::close(fd);
    return file;
}

QString WriteExportFile(const QString& path, const QByteArray& bytes) {
    FreshFile fresh(path, 0600);
    fresh.write(bytes.constData(), bytes.size());
    const int err = fresh.commit();
    return err == 0 ? QString() : Reason(err);
}

bool PathLiesIn(const QString& path, const QString& folder) {
    const QString there = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString data = QFileInfo(folder).canonicalFilePath();
    return !there.isEmpty() && there == data;
}

} // namespace tw
