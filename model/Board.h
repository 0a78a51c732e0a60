// The board: the three column heads and 90 slot labels that hold the
// displayed contacts, the details pane, and the one hover highlight.
//
// The labels are the program's in-memory copy of the displayed contacts:
// other handlers read name, number, email and colour from here rather than
// from the files. The main window shows this model through BoardView.
#pragma once

#include "model/Records.h"

#include <QFlags>
#include <QString>
#include <QtCore/qnamespace.h>
#include <array>

namespace tw {

constexpr int kColumns = 3;

// Stand-ins for the system's selection colours, turned into the desktop's
// palette when a label is painted.
constexpr int32_t kSysHighlight = int32_t(0x8000000D);
constexpr int32_t kSysHighlightText = int32_t(0x8000000E);

struct SlotLabel {
    QString caption;
    // Number, one NUL character, email.
    QString tag;
    int32_t backColor = kWhite;
    int32_t foreColor = kBlack;
};

struct HeadLabel {
    QString caption;
    int32_t backColor = kWhite;
    bool bold = false;
    bool italic = false;
};

// What the hover highlight, or the pointer, is on.
enum class HoverKind : int16_t {
    Nothing,
    // A slot of a board column.
    BoardSlot,
    // An additional slot of the open contact editor.
    EditorEntry,
};

// The highlighted slot and the colour it had before.
struct HoverMarkRecord {
    HoverKind Kind = HoverKind::Nothing;
    // The board column of a board slot (1 to 3).
    int16_t Column = 0;
    int16_t Index = 0;
    int32_t SavedColor = kWhite;
};

// The slot last under the mouse.
struct SlotRef {
    HoverKind Kind = HoverKind::Nothing;
    // The board column of a board slot (1 to 3).
    int16_t Column = 0;
    int16_t Index = 0;
    static SlotRef boardSlot(int column, int index) {
        return {HoverKind::BoardSlot, int16_t(column), int16_t(index)};
    }
    static SlotRef editorEntry(int index) { return {HoverKind::EditorEntry, 0, int16_t(index)}; }
    bool operator==(const SlotRef&) const = default;
};

// Where a drag on the board started: a slot of a column (the slot is the
// drag state's SourceSlot) or a column's head; nothing before the first drag.
enum class DragSourceKind : int16_t { Nothing, Slot, Head };

struct DragSource {
    DragSourceKind Kind = DragSourceKind::Nothing;
    // The board column, 1 to 3.
    int16_t Column = 0;
    static DragSource slotIn(int column) { return {DragSourceKind::Slot, int16_t(column)}; }
    static DragSource headOf(int column) { return {DragSourceKind::Head, int16_t(column)}; }
    bool operator==(const DragSource&) const = default;
};

// The last mouse-down point and the drag in progress. Buttons are a bit set:
// left, right and middle.
struct DragStateRecord {
    Qt::MouseButtons Button;
    float DownX = 0;
    float DownY = 0;
    DragSource Source;
    int16_t SourceSlot = 0;
    int16_t TargetColumn = 0;
    int16_t TargetSlot = 0;
};

// How far the mouse must move from the mouse-down point, along either axis,
// before a held button starts a drag.
constexpr int kDragThreshold = 50;
// True when a button is held and (x, y) lies kDragThreshold twips or more
// from the mouse-down point along either axis.
bool PassesDragThreshold(Qt::MouseButtons buttons, const DragStateRecord& d, double x, double y);
// A mouse-down on a slot, head, floating button or picker item: the point
// (twips within the control) that a later drag is measured from.
void RecordMouseDown(double x, double y);

// The tag of a slot: number, NUL, email.
QString MakeTag(const QString& number, const QString& email);
// Splits a tag at its first NUL; a tag without one has neither part.
void SplitTag(const QString& tag, QString& number, QString& email);

// What shows the board: told about every change of the model.
class BoardView {
  public:
    virtual ~BoardView() = default;
    virtual void slotChanged(int column, int index) = 0;
    virtual void headChanged(int column) = 0;
    virtual void detailsChanged() = 0;
};

// What shows the additional slots of the open contact editor: told when the
// hover leaves one of them.
class EditorEntriesView {
  public:
    virtual ~EditorEntriesView() = default;
    // Puts additional slot index back to savedColor and empties the editor's
    // details.
    virtual void entryUnmarked(int index, int32_t savedColor) = 0;
};

struct Board {
    std::array<HeadLabel, kColumns> heads;
    std::array<std::array<SlotLabel, kSlotsPerGroup>, kColumns> slotLabels;

    // The details pane and the floating buttons.
    QString detailsName, detailsNumber, detailsEmail, detailsNotes;
    bool DialButtonVisible = false;
    bool EmailButtonVisible = false;

    HoverMarkRecord HoverMark;
    SlotRef PointedSlot;
    DragStateRecord DragState;

    BoardView* view = nullptr;
    // The open contact editor, while there is one.
    EditorEntriesView* editorView = nullptr;

    HeadLabel& head(int column) { return heads[size_t(column - 1)]; }
    SlotLabel& slot(int column, int index) { return slotLabels[size_t(column - 1)][size_t(index)]; }

    void notifySlot(int column, int index) {
        if (view) view->slotChanged(column, index);
    }
    void notifyHead(int column) {
        if (view) view->headChanged(column);
    }
    void notifyDetails() {
        if (view) view->detailsChanged();
    }
};

Board& board();
void ResetBoard();

// Removes the highlight, empties name, number and email of the details pane
// and hides the floating buttons.
void ClearHover();

} // namespace tw
