// What the board's handlers do to the board model and the data files, apart
// from the widgets: the hover display of a slot, moveContact, the trash and the
// exchange of two columns.
#pragma once

#include "model/Board.h"

#include <QtGlobal>

namespace tw {

// How much of a contact's notes the details pane reads: the start that it
// can show, however large the file.
constexpr qint64 kNotesPreviewBytes = qint64{64} * 1024;

// The hover display of slot i of column c: highlights a filled slot, fills
// name, number and email of the details pane from the slot, reads the slot's
// notes file (when there is one) into the pane and decides which floating
// buttons show. Does nothing and returns false when the pane already shows
// this slot.
bool HoverBoardSlot(int column, int index);

// Copies slot (Source, SourceSlot) of DragState into the empty slot
// (TargetColumn, TargetSlot): files first, then the board; then deletes the
// source unless the right button alone dragged it. What is on disk decides:
// a target slot that holds a contact in its file (saved there by another copy
// of the program, or through another column on the same group) is never
// overwritten; the drop is refused with the alert sound and the board reloaded.
// Returns whether the contact was moved or copied.
bool moveContact();

// Shows `label` at `slot` of every column that shows `group`.
void ShowInEveryColumn(int group, int slot, const SlotLabel& label);

// True when the board shows what the files hold for its three groups (the
// highlight aside).
bool BoardShowsFiles();
// Deletes what DragState's Source names: a slot (1 to 3) or, for a head
// (11 to 13), the whole group of that column. Other sources do nothing.
void TrashDrop();
// Exchanges the groups of two columns, saves the settings and reloads the
// board.
void SwapColumns(int column, int other);

} // namespace tw
