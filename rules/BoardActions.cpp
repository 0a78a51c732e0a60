#include "rules/BoardActions.h"

#include "model/AppState.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/Settings.h"

#include <utility>

namespace tw {

bool HoverBoardSlot(int column, int index) {
    Board& b = board();
    const SlotRef here{int16_t(column), int16_t(index)};
    if (b.PointedSlot == here) return false;
    ClearHover();
    SlotLabel& s = b.slot(column, index);
    if (!s.caption.isEmpty()) {
        b.HoverMark = {int16_t(column), int16_t(index), s.backColor};
        s.backColor = kSysHighlight;
        s.foreColor = kSysHighlightText;
        b.notifySlot(column, index);
    }
    b.CName = s.caption;
    SplitTag(s.tag, b.CPhone, b.CEmail);
    b.PointedSlot = here;
    const int group = app().Settings.columnGroup(column);
    b.CNote = NotesFromFile(
        ReadNotesStart(NotesFilePath(app().DataFolder, group, index), kNotesPreviewBytes));
    b.EmailButtonVisible = !b.CEmail.isEmpty();
    b.DialButtonVisible = !b.CPhone.isEmpty();
    b.notifyDetails();
    return true;
}

void MoveIt() {
    Board& b = board();
    const DragStateRecord d = b.DragState;
    if (d.Source < 1 || d.Source > kColumns) return;
    const SettingsRecord& set = app().Settings;
    const int gs = set.columnGroup(d.Source);
    const int gt = set.columnGroup(d.TargetColumn);
    if (gs == gt && d.SourceSlot == d.TargetSlot) return;
    app().ContactBuffer = CopyContactFiles(app().DataFolder, gs, d.SourceSlot, gt, d.TargetSlot);

    ClearHover();
    b.HoverMark.Kind = 0;
    const SlotLabel& from = b.slot(d.Source, d.SourceSlot);
    SlotLabel& to = b.slot(d.TargetColumn, d.TargetSlot);
    to.caption = from.caption;
    to.tag = from.tag;
    to.backColor = from.backColor;
    b.notifySlot(d.TargetColumn, d.TargetSlot);

    if (d.Button == 2) return;
    TrashDrop();
}

void TrashDrop() {
    Board& b = board();
    AppState& a = app();
    const int source = b.DragState.Source;
    if (source >= 1 && source <= kColumns) {
        const int slot = b.DragState.SourceSlot;
        const int group = a.Settings.columnGroup(source);
        WriteContact(a.DataFolder, group, slot, BlankContact());
        ClearHover();
        SlotLabel& s = b.slot(source, slot);
        s.caption.clear();
        s.backColor = kWhite;
        s.foreColor = kBlack;
        s.tag.clear();
        b.HoverMark.Kind = 0;
        b.notifySlot(source, slot);
        DeleteDataFile(NotesFilePath(a.DataFolder, group, slot));
    } else if (source >= 11 && source <= 10 + kColumns) {
        const int column = source - 10;
        ClearHover();
        HeadLabel& h = b.head(column);
        h = {QStringLiteral("Untitled Group"), kWhite, false, false};
        b.notifyHead(column);
        EmptyGroup(a.DataFolder, a.Settings.columnGroup(column));
        LoadBoard();
    }
}

void SwapColumns(int column, int other) {
    SettingsRecord& s = app().Settings;
    std::swap(s.columnGroup(column), s.columnGroup(other));
    SaveSettings();
    LoadBoard();
}

} // namespace tw
