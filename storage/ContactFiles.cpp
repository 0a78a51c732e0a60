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

namespace {

// The notes file of a slot as it was before a save replaced it, kept under a
// second name (a hard link, so that keeping it needs no room on the disk)
// until the save is complete, to be put back when the save fails.
class OldNotes {
  public:
    explicit OldNotes(const QString& path) : path_(path) {
        if (!FileExists(path)) return;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        for (int attempt = 0; attempt < 100 && !kept_; ++attempt) {
            keep_ = QFile::encodeName(path.left(slash + 1) + QStringLiteral(".tw-") +
                                      path.mid(slash + 1) +
                                      QStringLiteral(".old%1-%2").arg(::getpid()).arg(attempt));
            kept_ = ::link(QFile::encodeName(path).constData(), keep_.constData()) == 0;
            if (!kept_ && errno != EEXIST) break;
        }
        if (!kept_) {
            // A file system without hard links: the old text in memory,
            // unless it is too large to hold (then the new notes stay).
            bytes_ = ReadNotesStart(path, kMaxNotesKeptInMemory + 1);
            inMemory_ = bytes_.size() <= kMaxNotesKeptInMemory;
            keepNew_ = !inMemory_;
        }
    }
    OldNotes(const OldNotes&) = delete;
    OldNotes& operator=(const OldNotes&) = delete;
    ~OldNotes() {
        if (kept_) ::unlink(keep_.constData());
    }
    // Puts the old notes file back, or removes the new one when there was
    // none.
    void restore() {
        if (kept_) {
            if (::rename(keep_.constData(), QFile::encodeName(path_).constData()) == 0)
                kept_ = false;
        } else if (inMemory_) {
            ReplaceFile(path_, bytes_);
        } else if (!keepNew_) {
            DeleteDataFile(path_);
        }
    }

  private:
    static constexpr qint64 kMaxNotesKeptInMemory = qint64(64) << 20;
    QString path_;
    QByteArray keep_;
    QByteArray bytes_;
    bool kept_ = false;
    bool inMemory_ = false;
    bool keepNew_ = false;
};

} // namespace

std::optional<SaveFailure> SaveContactWithNotes(const QString& folder, int group, int slot,
                                                const ContactRecord& record,
                                                const QByteArray* notes, const QString& notesFrom) {
    const QString notesPath = NotesFilePath(folder, group, slot);
    const QString groupPath = GroupFilePath(folder, group);
    // The notes first, complete and on the disk under a name of their own.
    std::optional<FreshFile> fresh;
    if (notes) {
        fresh.emplace(notesPath);
        fresh->write(notes->constData(), notes->size());
        if (fresh->error() == 0) fresh->flush();
        if (fresh->error() != 0) return SaveFailure{notesPath, fresh->error()};
    } else if (!notesFrom.isEmpty()) {
        fresh.emplace(notesPath);
        const int err = CopyInto(notesFrom, *fresh);
        if (err != 0) return SaveFailure{notesFrom, err};
        if (fresh->error() == 0) fresh->flush();
        if (fresh->error() != 0) return SaveFailure{notesPath, fresh->error()};
    }
    StepDone("contact save: notes written");

    if (FileExists(groupPath)) MakeOwnFileWritable(groupPath);
    const int fd = OpenNoFollow(groupPath, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return SaveFailure{groupPath, errno};
    DataFile file(fd, groupPath);

    // Then the notes take their name, before the record: at no moment does
    // the record stand without its notes. Until the record is written the
    // old record reads with them (notes of an empty slot are never shown).
    OldNotes old(notesPath);
    if (fresh) {
        if (const int err = fresh->commit()) return SaveFailure{notesPath, err};
        StepDone("contact save: notes in place");
    }
    if (const int err = file.tryWriteRecord(slot, record.toBytes(), BlankContact().toBytes())) {
        // The record is as it was (a write that stopped half way is undone):
        // so are the notes.
        if (fresh) old.restore();
        return SaveFailure{groupPath, err};
    }
    StepDone("contact save: record written");
    return std::nullopt;
}

std::optional<SaveFailure> SaveContactWithNotes(const QString& folder, int group, int slot,
                                                const ContactRecord& record,
                                                const QByteArray& notes) {
    return SaveContactWithNotes(folder, group, slot, record, &notes, QString());
}

StoredContact ReadStoredContact(const QString& folder, int group, int slot, qint64 maxNotesBytes) {
    StoredContact c;
    c.version.record = ReadContact(folder, group, slot);
    if (FieldText(c.version.record.Name).isEmpty()) return c;
    const QString path = NotesFilePath(folder, group, slot);
    c.version.notes = ReadNotesStart(path, maxNotesBytes + 1);
    if (c.version.notes.size() > maxNotesBytes) {
        c.version.notes.truncate(maxNotesBytes);
        c.notesWhole = false;
    }
    return c;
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
    // The notes first: until the record is written they belong to an empty
    // slot, whose notes are never shown.
    const QString from = NotesFilePath(folder, fromGroup, fromSlot);
    const QString to = NotesFilePath(folder, toGroup, toSlot);
    if (FileExists(from))
        CopyNotes(from, to);
    else
        DeleteDataFile(to);
    WriteContact(folder, toGroup, toSlot, r);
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
