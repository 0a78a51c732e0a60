/*
 * Carries out board actions on both the board model and the data files: hovering a slot, moving or
 * copying a contact by drag, trashing a slot or a whole group, and swapping the groups of two
 * columns. Columns map to groups through the settings, and one group can show in several columns,
 * so slot changes go through ShowInEveryColumn. When the files decide an outcome, the board is
 * reloaded from them. BoardShowsFiles compares board and files, reading the colour under the hover
 * highlight from HoverMark.
 */
#include "rules/BoardActions.h"

#include "model/AppState.h"
#include "platform/Platform.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/Settings.h"

#include <utility>

namespace tw {

bool HoverBoardSlot(int column, int index) {
    Board& b = board();
    const SlotRef here = SlotRef::boardSlot(column, index);
    // Pointing again at the slot already shown does nothing, so the notes file is read once per
    // slot entered.
    if (b.PointedSlot == here) return false;
    ClearHover();
    SlotLabel& s = b.slot(column, index);
    if (!s.caption.isEmpty()) {
        // The colour beneath the highlight is kept in HoverMark, where BoardShowsFiles reads it.
        b.HoverMark = {HoverKind::BoardSlot, int16_t(column), int16_t(index), s.backColor};
        s.backColor = kSysHighlight;
        s.foreColor = kSysHighlightText;
        b.notifySlot(column, index);
    }
    b.detailsName = s.caption;
    SplitTag(s.tag, b.detailsNumber, b.detailsEmail);
    b.PointedSlot = here;
    const int group = app().Settings.columnGroup(column);
    // An empty slot has no notes, whatever file an earlier contact left.
    b.detailsNotes = s.caption.isEmpty()
                         ? QString()
                         : NotesFromFile(ReadNotesStartOrExit(
                               NotesFilePath(app().DataFolder, group, index), kNotesPreviewBytes));
    b.EmailButtonVisible = !b.detailsEmail.isEmpty();
    b.DialButtonVisible = !b.detailsNumber.isEmpty();
    b.notifyDetails();
    return true;
}

bool moveContact() {
    Board& b = board();
    const DragStateRecord d = b.DragState;
    if (d.Source.Kind != DragSourceKind::Slot) return false;
    AppState& a = app();
    const SettingsRecord& set = a.Settings;
    const int gs = set.columnGroup(d.Source.Column);
    const int gt = set.columnGroup(d.TargetColumn);
    // The same slot of the same group counts as no move, even from another column that shows that
    // group.
    if (gs == gt && d.SourceSlot == d.TargetSlot) return false;
    // The target's file decides, not the board: a filled target refuses the drop, and the reload
    // shows what is on disk.
    if (!FieldText(ReadContactOrExit(a.DataFolder, gt, d.TargetSlot).Name).isEmpty()) {
        PlayAlertSound();
        LoadBoardOrExit();
        return false;
    }
    // Files are written before the board is touched.
    CopyContactFilesOrExit(a.DataFolder, gs, d.SourceSlot, gt, d.TargetSlot);

    ClearHover();
    b.HoverMark.Kind = HoverKind::Nothing;
    // A copy of the source label; foreColor is set to black, dropping any highlight text colour.
    SlotLabel moved = b.slot(d.Source.Column, d.SourceSlot);
    moved.foreColor = kBlack;
    ShowInEveryColumn(gt, d.TargetSlot, moved);

    // A right-button drag copies; any other button moves, blanking the source through TrashDrop.
    if (d.Button != Qt::RightButton) TrashDrop();
    return true;
}

void ShowInEveryColumn(int group, int slot, const SlotLabel& label) {
    Board& b = board();
    // Columns are numbered from 1 to kColumns.
    for (int c = 1; c <= kColumns; ++c) {
        if (app().Settings.columnGroup(c) != group) continue;
        b.slot(c, slot) = label;
        b.notifySlot(c, slot);
    }
}

bool BoardShowsFiles() {
    const Board& b = board();
    const ShownFiles files = ReadShownFilesOrExit();
    for (int c = 1; c <= kColumns; ++c) {
        const HeadLabel& h = b.heads[size_t(c - 1)];
        const HeadLabel& f = files.heads[size_t(c - 1)];
        if (h.caption != f.caption || h.backColor != f.backColor || h.bold != f.bold ||
            h.italic != f.italic)
            return false;
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            const SlotLabel& s = b.slotLabels[size_t(c - 1)][size_t(i)];
            const SlotLabel& t = files.slotLabels[size_t(c - 1)][size_t(i)];
            // The hovered slot's backColor holds the highlight, so its saved colour is compared
            // instead.
            const bool marked = b.HoverMark.Kind == HoverKind::BoardSlot &&
                                b.HoverMark.Column == c && b.HoverMark.Index == i;
            const int32_t shownColor = marked ? b.HoverMark.SavedColor : s.backColor;
            // An empty tag and one of two empty parts show the same.
            QString sn, se, tn, te;
            SplitTag(s.tag, sn, se);
            SplitTag(t.tag, tn, te);
            if (s.caption != t.caption || sn != tn || se != te || shownColor != t.backColor)
                return false;
        }
    }
    return true;
}

void TrashDrop() {
    Board& b = board();
    AppState& a = app();
    const DragSource source = b.DragState.Source;
    if (source.Kind == DragSourceKind::Slot) {
        const int slot = b.DragState.SourceSlot;
        const int group = a.Settings.columnGroup(source.Column);
        // The slot is blanked in its file, shown empty in every column of its group, and its notes
        // file deleted last.
        WriteContactOrExit(a.DataFolder, group, slot, BlankContact());
        ClearHover();
        b.HoverMark.Kind = HoverKind::Nothing;
        ShowInEveryColumn(group, slot, SlotLabel{});
        DeleteDataFile(NotesFilePath(a.DataFolder, group, slot));
    } else if (source.Kind == DragSourceKind::Head) {
        const int column = source.Column;
        ClearHover();
        HeadLabel& h = b.head(column);
        // A trashed head becomes a white, plain "Untitled Group" before its group's files are
        // emptied and the board reloaded.
        h = {QStringLiteral("Untitled Group"), kWhite, false, false};
        b.notifyHead(column);
        EmptyGroupOrExit(a.DataFolder, a.Settings.columnGroup(column));
        LoadBoardOrExit();
    }
}

void SwapColumns(int column, int other) {
    SettingsRecord& s = app().Settings;
    // columnGroup gives a reference, so the swap edits the settings in place; columns 1 and 2
    // showing groups 3 and 1 then show 1 and 3.
    std::swap(s.columnGroup(column), s.columnGroup(other));
    SaveSettingsOrExit();
    LoadBoardOrExit();
}

} // namespace tw
