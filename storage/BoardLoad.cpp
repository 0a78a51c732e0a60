#include "storage/BoardLoad.h"

#include "model/AppState.h"
#include "model/Board.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupNames.h"

namespace tw {

void SelectDataFolder() {
    AppState& a = app();
    a.DataFolder = a.Settings.DataLocation == 1 ? a.CommonDataFolder : a.PrivateDataFolder;
    board().HoverMark.Kind = 0;
    board().HoverMark.SavedColor = kWhite;
    LoadBoard();
}

void LoadBoard() {
    AppState& a = app();
    Board& b = board();
    ClearHover();

    PrepareGroupNames(a.DataFolder);
    for (int c = 1; c <= kColumns; ++c) {
        a.GroupNameBuffer = ReadGroupName(a.DataFolder, a.Settings.columnGroup(c));
        HeadLabel& h = b.head(c);
        const GroupNameRecord& r = a.GroupNameBuffer;
        h.backColor = IsPaletteColor(r.Color) ? r.Color : kPurple;
        h.bold = r.Bold == 1;
        h.italic = r.Italic == 1;
        h.caption = FieldTextTrimmed(r.Name);
        if (h.caption.isEmpty()) h.caption = QStringLiteral("Untitled Group");
    }
    for (int c = 1; c <= kColumns; ++c) b.notifyHead(c);

    for (int c = 1; c <= kColumns; ++c) {
        const int g = a.Settings.columnGroup(c);
        DataFile f = OpenDataFile(GroupFilePath(a.DataFolder, g));
        QByteArray all = f.read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
        if (all.size() < qsizetype(kSlotsPerGroup) * ContactRecord::kSize) {
            // A missing, empty or cut-off file is filled up to 30 records:
            // the last one as it reads, every one missing before it as blank.
            const int last = kSlotsPerGroup - 1;
            const QByteArray tail = all.mid(qsizetype(last) * ContactRecord::kSize);
            f.writeRecord(last, ContactRecord::fromBytes(tail, BlankContact()).toBytes(),
                          BlankContact().toBytes());
            all = f.read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
        }
        f.close();
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            a.ContactBuffer = ContactRecord::fromBytes(
                all.mid(qsizetype(i) * ContactRecord::kSize, ContactRecord::kSize), BlankContact());
            const ContactRecord& r = a.ContactBuffer;
            SlotLabel& s = b.slot(c, i);
            s.backColor = IsPaletteColor(r.Color) ? r.Color : kWhite;
            s.caption = FieldText(r.Name);
            s.tag = MakeTag(FieldText(r.Number), FieldText(r.Email));
            b.notifySlot(c, i);
        }
    }
}

} // namespace tw
