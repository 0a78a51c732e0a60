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

// Copies the file at `from` into `fresh` piece by piece, however large it is;
// the failure to read `from` (one to write is left in `fresh`).
Status CopyInto(const QString& from, FreshFile& fresh) {
    const int in = OpenNoFollow(from, O_RDONLY, 0);
    if (in < 0) return FileError::FromErrno(from, errno);
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    int err = 0;
    for (;;) {
        const ssize_t r = ::read(in, buffer.data(), size_t(buffer.size()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) err = errno;
        if (r <= 0) break;
        fresh.write(buffer.constData(), r);
        if (!fresh.status()) break;
    }
    ::close(in);
    if (err != 0) return FileError::FromErrno(from, err);
    return Done();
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

QByteArray ReadNotesStartOrExit(const QString& path, qint64 maxBytes) {
    if (!FileExists(path)) return {};
    DataFile f = OpenDataFileOrExit(path);
    return f.read(0, maxBytes);
}

QByteArray ReadNotesOrExit(const QString& path) {
    DataFile f = OpenDataFileOrExit(path);
    return f.readAll();
}

void ReplaceNotesOrExit(const QString& path, const QByteArray& bytes) {
    if (const Status s = ReplaceFile(path, bytes); !s) ExitOnDataFileFailure(s.error(), "written");
}

void CopyNotesOrExit(const QString& from, const QString& to) {
    FreshFile fresh(to);
    if (const Status s = CopyInto(from, fresh); !s) ExitOnDataFileFailure(s.error(), "read");
    if (const Status s = fresh.commit(); !s) ExitOnDataFileFailure(s.error(), "written");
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
            bytes_ = ReadNotesStartOrExit(path, kMaxNotesKeptInMemory + 1);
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
            (void)ReplaceFile(path_, bytes_);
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

Status SaveContactWithNotes(const QString& folder, int group, int slot, const ContactRecord& record,
                            const QByteArray* notes, const QString& notesFrom) {
    const QString notesPath = NotesFilePath(folder, group, slot);
    const QString groupPath = GroupFilePath(folder, group);
    // The notes first, complete and on the disk under a name of their own.
    std::optional<FreshFile> fresh;
    if (notes) {
        fresh.emplace(notesPath);
        fresh->write(notes->constData(), notes->size());
        if (Status s = fresh->flush(); !s) return s;
    } else if (!notesFrom.isEmpty()) {
        fresh.emplace(notesPath);
        if (Status s = CopyInto(notesFrom, *fresh); !s) return s;
        if (Status s = fresh->flush(); !s) return s;
    }
    StepDone("contact save: notes written");

    if (FileExists(groupPath)) MakeOwnFileWritable(groupPath);
    const int fd = OpenNoFollow(groupPath, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return FileError::FromErrno(groupPath, errno);
    DataFile file(fd, groupPath);

    // Then the notes take their name, before the record: at no moment does
    // the record stand without its notes. Until the record is written the
    // old record reads with them (notes of an empty slot are never shown).
    OldNotes old(notesPath);
    if (fresh) {
        if (Status s = fresh->commit(); !s) return s;
        StepDone("contact save: notes in place");
    }
    if (Status s = file.tryWriteRecord(slot, record.toBytes(), BlankContact().toBytes()); !s) {
        // The record is as it was (a write that stopped half way is undone):
        // so are the notes.
        if (fresh) old.restore();
        return s;
    }
    StepDone("contact save: record written");
    return Done();
}

Status SaveContactWithNotes(const QString& folder, int group, int slot, const ContactRecord& record,
                            const QByteArray& notes) {
    return SaveContactWithNotes(folder, group, slot, record, &notes, QString());
}

StoredContact ReadStoredContactOrExit(const QString& folder, int group, int slot,
                                      qint64 maxNotesBytes) {
    StoredContact c;
    c.version.record = ReadContactOrExit(folder, group, slot);
    if (FieldText(c.version.record.Name).isEmpty()) return c;
    const QString path = NotesFilePath(folder, group, slot);
    c.version.notes = ReadNotesStartOrExit(path, maxNotesBytes + 1);
    if (c.version.notes.size() > maxNotesBytes) {
        c.version.notes.truncate(maxNotesBytes);
        c.notesWhole = false;
    }
    return c;
}

ContactRecord ReadContactOrExit(const QString& folder, int group, int slot) {
    DataFile f = OpenDataFileOrExit(GroupFilePath(folder, group));
    return ContactRecord::fromBytes(
        f.read(qint64(slot) * ContactRecord::kSize, ContactRecord::kSize), BlankContact());
}

void WriteContactOrExit(const QString& folder, int group, int slot, const ContactRecord& r) {
    DataFile f = OpenDataFileOrExit(GroupFilePath(folder, group));
    f.writeRecord(slot, r.toBytes(), BlankContact().toBytes());
}

ContactRecord CopyContactFilesOrExit(const QString& folder, int fromGroup, int fromSlot,
                                     int toGroup, int toSlot) {
    const ContactRecord r = ReadContactOrExit(folder, fromGroup, fromSlot);
    if (fromGroup == toGroup && fromSlot == toSlot) return r;
    // The notes first: until the record is written they belong to an empty
    // slot, whose notes are never shown.
    const QString from = NotesFilePath(folder, fromGroup, fromSlot);
    const QString to = NotesFilePath(folder, toGroup, toSlot);
    if (FileExists(from))
        CopyNotesOrExit(from, to);
    else
        DeleteDataFile(to);
    WriteContactOrExit(folder, toGroup, toSlot, r);
    return r;
}

void DeleteContactFilesOrExit(const QString& folder, int group, int slot) {
    WriteContactOrExit(folder, group, slot, BlankContact());
    DeleteDataFile(NotesFilePath(folder, group, slot));
}

void EmptyGroupOrExit(const QString& folder, int group) {
    WriteGroupNameOrExit(folder, group, BlankGroupName());
    DeleteGroupFiles(folder, group);
}

} // namespace tw
