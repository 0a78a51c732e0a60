/*
 * Chooses the data folder the board reads and fills the board from it, ending the program on file
 * failures. SelectDataFolderOrExit sets the folder, removes stale fresh files and lets columns
 * follow a group move. It then moves columns off group files that will not open, and only after
 * that clears the hover mark and loads. LoadBoardOrExit fills the heads from prepared name records
 * and the slots from each group file, filling up files that are too short. ReadShownFilesOrExit
 * builds the same labels without creating or changing a file, and HeadFor and SlotFor hold the
 * record-to-label rules both use.
 */
#include "storage/BoardLoad.h"

#include "model/AppState.h"
#include "model/Board.h"
#include "platform/Platform.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"
#include "storage/GroupRecords.h"
#include "storage/Settings.h"

#include <cstring>

namespace tw {

QString ChosenDataFolder() {
    const AppState& a = app();
    return a.Settings.DataLocation == 1 ? a.CommonDataFolder : a.PrivateDataFolder;
}

void SelectDataFolderOrExit() {
    AppState& a = app();
    a.DataFolder = ChosenDataFolder();
    RemoveStaleFreshFiles(a.DataFolder);
    if (const std::optional<GroupMove> moved = FinishGroupMoveOrExit(a.DataFolder)) {
        // The columns follow the group to its new number, as the picker
        // would have done.
        bool changed = false;
        for (int c = 1; c <= kColumns; ++c) {
            if (a.Settings.columnGroup(c) != moved->from) continue;
            a.Settings.columnGroup(c) = int16_t(moved->to);
            changed = true;
        }
        // Settings are saved once, and only when some column changed.
        if (changed) SaveSettingsOrExit();
    }
    // Runs after the move, so the columns already point at their final groups, and before loading,
    // which would otherwise end the program on a file that cannot be opened.
    MoveColumnsOffUnopenableGroupsOrExit();
    board().HoverMark.Kind = HoverKind::Nothing;
    board().HoverMark.SavedColor = kWhite;
    LoadBoardOrExit();
}

QString UnopenableColumnText(int column, int group, const FileError& failure, int instead) {
    // Groups are shown counted from 1: group 4 failing in column 2, replaced by group 0, reads
    // "Group 5 cannot be shown…" and "Column 2 shows group 1 instead".
    return QStringLiteral("Group %1 cannot be shown: its data file cannot be opened.   "
                          "\r\n\r\n%2:   \r\n%3.   \r\n\r\nColumn %4 shows group %5 instead.   ")
        .arg(QString::number(group + 1), failure.path, failure.reason, QString::number(column),
             QString::number(instead + 1));
}

void MoveColumnsOffUnopenableGroupsOrExit() {
    AppState& a = app();
    const auto groupOpens = [&a](int group) {
        return CanOpenDataFile(GroupFilePath(a.DataFolder, group)).has_value();
    };
    bool changed = false;
    for (int c = 1; c <= kColumns; ++c) {
        const int g = a.Settings.columnGroup(c);
        const Status opens = CanOpenDataFile(GroupFilePath(a.DataFolder, g));
        if (opens) continue;
        // The column's group of a new settings file, else the first group
        // that opens; with none, loading the board reports the file as ever.
        int instead = groupOpens(c - 1) ? c - 1 : -1;
        // The search skips g itself, since it just failed to open.
        for (int k = 0; instead < 0 && k < kGroupCount; ++k)
            if (k != g && groupOpens(k)) instead = k;
        // When no group opens, the column stays as it is.
        if (instead < 0) continue;
        a.Settings.columnGroup(c) = int16_t(instead);
        changed = true;
        PlayAlertSound();
        services().dialogs->message(UnopenableColumnText(c, g, opens.error(), instead), a.AppTitle,
                                    MessageIcon::Exclamation);
    }
    if (changed) SaveSettingsOrExit();
}

namespace {

HeadLabel HeadFor(const GroupNameRecord& r) {
    HeadLabel h;
    // A colour outside the palette becomes purple; a name that is empty after trimming becomes
    // "Untitled Group".
    h.backColor = IsPaletteColor(r.Color) ? r.Color : kPurple;
    h.bold = r.Bold == 1;
    h.italic = r.Italic == 1;
    h.caption = FieldTextTrimmed(r.Name);
    if (h.caption.isEmpty()) h.caption = QStringLiteral("Untitled Group");
    return h;
}

SlotLabel SlotFor(const ContactRecord& r) {
    SlotLabel s;
    s.backColor = IsPaletteColor(r.Color) ? r.Color : kWhite;
    s.caption = FieldText(r.Name);
    // White is the fallback colour for slots, unlike purple for heads.
    s.tag = MakeTag(FieldText(r.Number), FieldText(r.Email));
    return s;
}

} // namespace

ShownFiles ReadShownFilesOrExit() {
    const AppState& a = app();
    ShownFiles shown;
    const QString names = GroupNamesPath(a.DataFolder);
    for (int c = 1; c <= kColumns; ++c) {
        const int g = a.Settings.columnGroup(c);
        shown.heads[size_t(c - 1)] =
            HeadFor(FileExists(names) ? ReadGroupNameOrExit(a.DataFolder, g) : BlankGroupName());
        const QString path = GroupFilePath(a.DataFolder, g);
        QByteArray all;
        // A group file that does not exist leaves `all` empty and is never opened, so it is not
        // created.
        if (FileExists(path)) {
            DataFile f = OpenDataFileOrExit(path);
            all = f.read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
        }
        const ContactRecord blank = BlankContact();
        for (int i = 0; i < kSlotsPerGroup; ++i)
            shown.slotLabels[size_t(c - 1)][size_t(i)] = SlotFor(RecordAt(all, i, blank));
    }
    return shown;
}

void LoadBoardOrExit() {
    AppState& a = app();
    Board& b = board();
    ClearHover();

    // One name record comes back per column, in column order, indexed by c - 1.
    const std::vector<GroupNameRecord> names =
        PrepareGroupNamesOrExit(a.DataFolder, {a.Settings.columnGroup(1), a.Settings.columnGroup(2),
                                               a.Settings.columnGroup(3)});
    for (int c = 1; c <= kColumns; ++c) b.head(c) = HeadFor(names[size_t(c - 1)]);
    for (int c = 1; c <= kColumns; ++c) b.notifyHead(c);

    for (int c = 1; c <= kColumns; ++c) {
        const int g = a.Settings.columnGroup(c);
        DataFile f = OpenDataFileOrExit(GroupFilePath(a.DataFolder, g));
        QByteArray all = f.read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
        if (all.size() < qsizetype(kSlotsPerGroup) * ContactRecord::kSize) {
            // A missing, empty or cut-off file is filled up to 30 records:
            // the last one as it reads, every one missing before it as blank.
            const int last = kSlotsPerGroup - 1;
            const QByteArray tail = all.mid(qsizetype(last) * ContactRecord::kSize);
            f.writeRecord(last, ContactRecord::fromBytes(tail, BlankContact()).toBytes(),
                          BlankContact().toBytes());
            // Read again so that `all` covers every slot once the file has been filled.
            all = f.read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
        }
        f.close();
        const ContactRecord blank = BlankContact();
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            b.slot(c, i) = SlotFor(RecordAt(all, i, blank));
            // Each slot is announced as soon as it is filled.
            b.notifySlot(c, i);
        }
    }
}

} // namespace tw
