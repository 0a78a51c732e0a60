#include "storage/ContactFiles.h"

#include "model/Cp1252.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"

#include "platform/Platform.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr qint64 kCopyChunk = 1 << 16;

// Copies the file at `from` into `fresh` piece by piece, however large it is.
int CopyInto(const QString& from, FreshFile& fresh) {
    const int in = OpenNoFollow(from, O_RDONLY, 0);
    if (in < 0) return errno;
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    int err = 0;
    for (;;) {
        const ssize_t r = ::read(in, buffer.data(), size_t(buffer.size()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err = errno;
        if (r <= 0) break;
        fresh.write(buffer.constData(), r);
        if (fresh.error() != 0) break;
    }
    ::close(in);
    return err;
}

} // namespace

QByteArray NotesToFile(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return EncodeCp1252(t);
}

QString NotesFromFile(const QByteArray& bytes) {
    QString t = DecodeCp1252(bytes);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QByteArray ReadNotesStart(const QString& path, qint64 maxBytes) {
    if (!FileExists(path)) return {};
    DataFile f = OpenDataFile(path);
    return f.read(0, maxBytes);
}

QByteArray ReadNotes(const QString& path) {
    DataFile f = OpenDataFile(path);
    return f.readAll();
}

void ReplaceNotes(const QString& path, const QByteArray& bytes) {
    if (const int err = ReplaceFile(path, bytes)) DataFileFailure(path, "written", err);
}

void CopyNotes(const QString& from, const QString& to) {
    FreshFile fresh(to);
    const int err = CopyInto(from, fresh);
    if (err != 0) DataFileFailure(from, "read", err);
    if (const int e = fresh.commit()) DataFileFailure(to, "written", e);
}

std::optional<SaveFailure> SaveContactWithNotes(const QString& folder, int group, int slot,
                                                const ContactRecord& record,
                                                const QByteArray& notes) {
    const QString notesPath = NotesFilePath(folder, group, slot);
    const QString groupPath = GroupFilePath(folder, group);
    // The notes first, complete but under a name of their own: until the
    // record is written nothing the user sees has changed.
    FreshFile fresh(notesPath);
    fresh.write(notes.constData(), notes.size());
    if (fresh.error() != 0) return SaveFailure{notesPath, fresh.error()};

    if (FileExists(groupPath)) MakeOwnFileWritable(groupPath);
    const int fd = OpenNoFollow(groupPath, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return SaveFailure{groupPath, errno};
    DataFile file(fd, groupPath);
    const qint64 at = qint64(slot) * ContactRecord::kSize;
    const QByteArray old = file.tryRead(at, ContactRecord::kSize);
    if (const int err = file.tryWriteRecord(slot, record.toBytes(), BlankContact().toBytes()))
        return SaveFailure{groupPath, err};
    if (const int err = fresh.commit()) {
        // Put the record back as it was, so record and notes still agree.
        file.tryWriteRecord(slot, ContactRecord::fromBytes(old, BlankContact()).toBytes(),
                            BlankContact().toBytes());
        return SaveFailure{notesPath, err};
    }
    return std::nullopt;
}

ContactRecord ReadContact(const QString& folder, int group, int slot) {
    DataFile f = OpenDataFile(GroupFilePath(folder, group));
    return ContactRecord::fromBytes(
        f.read(qint64(slot) * ContactRecord::kSize, ContactRecord::kSize), BlankContact());
}

void WriteContact(const QString& folder, int group, int slot, const ContactRecord& r) {
    DataFile f = OpenDataFile(GroupFilePath(folder, group));
    f.writeRecord(slot, r.toBytes(), BlankContact().toBytes());
}

ContactRecord CopyContactFiles(const QString& folder, int fromGroup, int fromSlot, int toGroup,
                               int toSlot) {
    const ContactRecord r = ReadContact(folder, fromGroup, fromSlot);
    if (fromGroup == toGroup && fromSlot == toSlot) return r;
    WriteContact(folder, toGroup, toSlot, r);
    const QString from = NotesFilePath(folder, fromGroup, fromSlot);
    const QString to = NotesFilePath(folder, toGroup, toSlot);
    if (FileExists(from))
        CopyNotes(from, to);
    else
        DeleteDataFile(to);
    return r;
}

void DeleteContactFiles(const QString& folder, int group, int slot) {
    WriteContact(folder, group, slot, BlankContact());
    DeleteDataFile(NotesFilePath(folder, group, slot));
}

void EmptyGroup(const QString& folder, int group) {
    WriteGroupName(folder, group, BlankGroupName());
    DeleteGroupFiles(folder, group);
}

} // namespace tw
