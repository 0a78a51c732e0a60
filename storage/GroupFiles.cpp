/*
 * Finds, checks, deletes and renames the files of a contact group, and moves a whole group to
 * another number. GroupFileNames lists the files by the group's stem, and the other functions work
 * from that list. MoveGroupOrExit ties the file move to the group-name records and to a journal,
 * Groupmove.dat, which holds from, to and the name; FinishGroupMoveOrExit reads it to complete an
 * interrupted move. The journal is written before anything changes. It is deleted, followed by a
 * folder sync, only once the move is complete or undone.
 */
#include "storage/GroupFiles.h"

#include "model/Records.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupNames.h"

#include <QtEndian>

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace tw {

namespace {

// Calls std::rename with the names in the local file-name encoding; true only when it returns 0.
bool Rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QStringList GroupFileNames(const QString& folder, int group) {
    QDir dir(folder);
    const QString stem = GroupFilesStem(group);
    QStringList names;
    // Hidden and system files are listed too, so the prefix match misses none of the group's
    // files.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(stem)) names << name;
    return names;
}

void DeleteGroupFiles(const QString& folder, int group) {
    for (const QString& name : GroupFileNames(folder, group)) DeleteDataFile(folder + name);
}

bool GroupHoldsDataOrExit(const QString& folder, int group) {
    const QString contacts = GroupFileName(group);
    for (const QString& name : GroupFileNames(folder, group)) {
        const QString path = folder + name;
        if (name != contacts) {
            // Any other file of the group counts as data as soon as it is not empty.
            if (QFileInfo(path).size() > 0) return true;
            continue;
        }
        // Record by record, and no further than the 30 slots a group shows.
        DataFile f = OpenDataFileOrExit(path);
        const QByteArray blank = BlankContact().toBytes();
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            const QByteArray rec = f.read(qint64(s) * ContactRecord::kSize, ContactRecord::kSize);
            // An empty read means the file has ended; a last record cut short is compared with the
            // same number of leading bytes of a blank record.
            if (rec.isEmpty()) break;
            if (rec != blank.left(rec.size())) return true;
        }
    }
    return false;
}

namespace {

QString JournalPath(const QString& folder) {
    return folder + QStringLiteral("Groupmove.dat");
}

// from and to (16-bit, little-endian) and the moved group's name record.
QByteArray JournalBytes(int from, int to, const GroupNameRecord& name) {
    // Four bytes of header, then the name record, so a complete journal is 4 +
    // GroupNameRecord::kSize bytes, the exact length FinishGroupMoveOrExit requires.
    QByteArray b(4, '\0');
    qToLittleEndian<qint16>(qint16(from), b.data());
    qToLittleEndian<qint16>(qint16(to), b.data() + 2);
    return b + name.toBytes();
}

void DropJournal(const QString& folder) {
    DeleteDataFile(JournalPath(folder));
    SyncFolder(folder);
}

// Renames what is left of group `from` to `to`; false when something stays.
bool RenameRest(const QString& folder, int from, int to) {
    bool all = true;
    const qsizetype stem = GroupFilesStem(from).size();
    for (const QString& name : GroupFileNames(folder, from)) {
        const QString target = GroupFilesStem(to) + name.mid(stem);
        // An existing target is never overwritten: that file stays under from and the result turns
        // false.
        if (FileExists(folder + target) || !Rename(folder + name, folder + target)) all = false;
    }
    return all;
}

} // namespace

GroupMoveResult MoveGroupOrExit(const QString& folder, int from, int to) {
    if (GroupHoldsDataOrExit(folder, to)) return GroupMoveResult::TargetHoldsData;
    const GroupNameRecord name = ReadGroupNameOrExit(folder, from);
    // The journal is on disk before any name or file changes, so a crash from here on is completed
    // at the next start.
    if (const Status s = ReplaceFile(JournalPath(folder), JournalBytes(from, to, name)); !s)
        ExitOnDataFileFailure(s.error(), "written");
    StepDone("group move: recorded");
    // The name goes to its new number first and leaves the old one last: in
    // between, both numbers carry it.
    WriteGroupNameOrExit(folder, to, name);
    StepDone("group move: named");
    const GroupMoveResult r = MoveGroupFiles(folder, from, to);
    // The files were not moved, either refused or rolled back: the name just written at to is
    // blanked again and the journal dropped, leaving the group as it was under from.
    if (r != GroupMoveResult::Moved) {
        WriteGroupNameOrExit(folder, to, BlankGroupName());
        DropJournal(folder);
        return r;
    }
    WriteGroupNameOrExit(folder, from, BlankGroupName());
    StepDone("group move: unnamed");
    DropJournal(folder);
    return GroupMoveResult::Moved;
}

bool GroupMovePending(const QString& folder) {
    return FileExists(JournalPath(folder));
}

std::optional<GroupMove> FinishGroupMoveOrExit(const QString& folder) {
    const QString path = JournalPath(folder);
    if (!FileExists(path)) return std::nullopt;
    QByteArray b;
    {
        DataFile f = OpenDataFileOrExit(path);
        b = f.read(0, 4 + GroupNameRecord::kSize);
    }
    // -1 marks a journal shorter than its header, so the check below rejects it.
    const int from = b.size() >= 4 ? qFromLittleEndian<qint16>(b.constData()) : -1;
    const int to = b.size() >= 4 ? qFromLittleEndian<qint16>(b.constData() + 2) : -1;
    if (b.size() != 4 + GroupNameRecord::kSize || from < 0 || from >= kGroupCount || to < 0 ||
        to >= kGroupCount || from == to) {
        DropJournal(folder); // not a record this program wrote
        return std::nullopt;
    }
    // The name is written at to again from the journal even when the crash came after that step;
    // the record written is the same.
    WriteGroupNameOrExit(folder, to, GroupNameRecord::fromBytes(b.mid(4), BlankGroupName()));
    // Whatever cannot be moved keeps its name at the old number too, and the
    // record stays for another try at the next start.
    if (!RenameRest(folder, from, to)) return std::nullopt;
    WriteGroupNameOrExit(folder, from, BlankGroupName());
    DropJournal(folder);
    return GroupMove{from, to};
}

GroupMoveResult MoveGroupFiles(const QString& folder, int from, int to) {
    if (GroupHoldsDataOrExit(folder, to)) return GroupMoveResult::TargetHoldsData;
    DeleteGroupFiles(folder, to);

    const QStringList names = GroupFileNames(folder, from);
    QStringList done;
    for (const QString& name : names) {
        // The part after the first dot is kept: "Group3.dat" gives ".dat", and "dat", without the
        // dot, is appended to to's stem.
        const QString ext = name.mid(name.indexOf(QLatin1Char('.')));
        const QString target = GroupFilesStem(to) + ext.mid(1);
        if (!Rename(folder + name, folder + target)) {
            // Undo: every file already renamed goes back to its name under from, so the group is
            // whole again under its old number.
            for (const QString& back : done) {
                const QString backExt = back.mid(back.indexOf(QLatin1Char('.')));
                Rename(folder + GroupFilesStem(to) + backExt.mid(1), folder + back);
            }
            return GroupMoveResult::Failed;
        }
        done << name;
        StepDone("group move: file renamed");
    }
    return GroupMoveResult::Moved;
}

} // namespace tw
