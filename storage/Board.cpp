/*
 * Holds the one board that board() returns, and fills its column heads and slots from the group
 * files of the data folder. SelectDataFolder picks the folder from the settings, clears the hover
 * mark and calls LoadBoard. LoadBoard first calls ClearHover, so a highlighted slot gets its
 * colour back before the reload. It then reads each column's group-name record and contact
 * records, and writes blank records into any file that is still empty. A slot's tag joins number
 * and email around a NUL character, which SplitTag separates again.
 */
#include "storage/Board.h"

#include "startup/AppState.h"
#include "startup/FileIO.h"

#include <cmath>

namespace tw {

namespace {
Board g_board;
}

Board& board() {
    return g_board;
}

void ResetBoard() {
    BoardView* view = g_board.view;
    auto clearEditor = g_board.clearEditorSlot;
    // Assigning a fresh Board resets every field, so the view pointer and the editor callback are
    // saved first and put back; without this both would be lost on each reset.
    g_board = Board();
    g_board.view = view;
    g_board.clearEditorSlot = clearEditor;
}

void RecordMouseDown(double x, double y) {
    board().DragState.DownX = float(x);
    board().DragState.DownY = float(y);
}

bool PassesDragThreshold(int buttons, const DragStateRecord& d, double x, double y) {
    if (buttons == 0) return false;
    // True only while a button is held and the pointer is kDragThreshold or more from the press on
    // either axis; a move of exactly the threshold in x counts, even with no move in y.
    return !(std::abs(x - d.DownX) < kDragThreshold && std::abs(y - d.DownY) < kDragThreshold);
}

QString MakeTag(const QString& number, const QString& email) {
    // Number "123" and email "a@b" give "123", NUL, "a@b"; SplitTag cuts at the first NUL.
    return number + QChar(0) + email;
}

void SplitTag(const QString& tag, QString& number, QString& email) {
    qsizetype p = tag.indexOf(QChar(0));
    // A tag without a NUL, such as an empty one, gives an empty number and email.
    if (p < 0) {
        number.clear();
        email.clear();
        return;
    }
    number = tag.left(p);
    email = tag.mid(p + 1);
}

QString GroupFilePath(int group) {
    return app().DataFolder + QStringLiteral("Group%1.dat").arg(group);
}

QString NotesFilePath(int group, int slot) {
    // Group 2, slot 7 gives "Group2.7"; DataFolder is joined without a separator, so it must end
    // in a slash.
    return app().DataFolder + QStringLiteral("Group%1.%2").arg(group).arg(slot);
}

QString GroupNamesPath() {
    return app().DataFolder + QStringLiteral("Groupnames.dat");
}

void SelectDataFolder() {
    AppState& a = app();
    a.DataFolder = a.Settings.DataLocation == 1 ? a.CommonDataFolder : a.PrivateDataFolder;
    // Kind 0 means no hover mark, so LoadBoard's ClearHover leaves the slots as they are.
    board().HoverMark.Kind = 0;
    board().HoverMark.SavedColor = kWhite;
    LoadBoard();
}

void LoadBoard() {
    AppState& a = app();
    Board& b = board();
    ClearHover();

    {
        DataFile f = OpenDataFile(GroupNamesPath());
        // An empty names file gets one blank record for each of the kGroupCount groups, so the
        // name of every group can be read at its offset.
        if (f.size() == 0) {
            QByteArray all;
            const QByteArray blank = a.BlankGroupName.toBytes();
            for (int g = 0; g < kGroupCount; ++g) all += blank;
            f.write(0, all);
        }
        for (int c = 1; c <= kColumns; ++c) {
            const int g = a.Settings.columnGroup(c);
            // Group g's record starts at g times kSize; it passes through the shared
            // GroupNameBuffer.
            a.GroupNameBuffer = GroupNameRecord::fromBytes(
                f.read(qint64(g) * GroupNameRecord::kSize, GroupNameRecord::kSize),
                a.BlankGroupName);
            HeadLabel& h = b.head(c);
            const GroupNameRecord& r = a.GroupNameBuffer;
            h.backColor = IsPaletteColor(r.Color) ? r.Color : kPurple;
            h.bold = r.Bold == 1;
            h.italic = r.Italic == 1;
            h.caption = FieldTextTrimmed(r.Name);
            if (h.caption.isEmpty()) h.caption = QStringLiteral("Untitled Group");
        }
    }
    // The heads are announced only after all of them are filled.
    for (int c = 1; c <= kColumns; ++c) b.notifyHead(c);

    for (int c = 1; c <= kColumns; ++c) {
        const int g = a.Settings.columnGroup(c);
        DataFile f = OpenDataFile(GroupFilePath(g));
        if (f.size() == 0) {
            QByteArray all;
            const QByteArray blank = a.BlankContact.toBytes();
            for (int s = 0; s < kSlotsPerGroup; ++s) all += blank;
            f.write(0, all);
        }
        // All slots come from one read; slot i starts at i times kSize.
        const QByteArray all = f.read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
        f.close();
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            a.ContactBuffer = ContactRecord::fromBytes(
                all.mid(qsizetype(i) * ContactRecord::kSize, ContactRecord::kSize), a.BlankContact);
            const ContactRecord& r = a.ContactBuffer;
            SlotLabel& s = b.slot(c, i);
            s.backColor = IsPaletteColor(r.Color) ? r.Color : kWhite;
            s.caption = FieldText(r.Name);
            s.tag = MakeTag(FieldText(r.Number), FieldText(r.Email));
            b.notifySlot(c, i);
        }
    }
}

void ClearHover() {
    Board& b = board();
    HoverMarkRecord& m = b.HoverMark;
    // Kinds 1 to 3 are board columns, whose slot gets its saved colour back; kind 4 goes to the
    // editor callback, and only when one is set.
    if (m.Kind >= 1 && m.Kind <= 3) {
        SlotLabel& s = b.slot(m.Kind, m.Index);
        s.backColor = m.SavedColor;
        s.foreColor = kBlack;
        b.notifySlot(m.Kind, m.Index);
    } else if (m.Kind == 4 && b.clearEditorSlot) {
        b.clearEditorSlot(m.Index, m.SavedColor);
    }
    b.CName.clear();
    b.CPhone.clear();
    b.CEmail.clear();
    m.Kind = 0;
    m.SavedColor = kWhite;
    b.DialButtonVisible = false;
    b.EmailButtonVisible = false;
    b.notifyDetails();
}

} // namespace tw
