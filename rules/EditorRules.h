// The contact editor's rules apart from its widgets: the number boxes' key
// filter, the layout shifts of a 96-DPI screen, loading and saving a contact,
// the additional entries and the entry dialog's place.
#pragma once

#include "model/Records.h"
#include "storage/ContactFiles.h"

#include <QPoint>
#include <QRect>
#include <QString>

namespace tw {

// The characters a phone-number box takes besides Backspace and Enter.
extern const char* const kNumberChars;
// True when a typed character may enter a phone-number box.
bool NumberKeyAllowed(char16_t c);

// Vertical shift, in twips, of additional slot i on a screen of 15 twips a
// pixel.
int ShowNameShift(int index);

// Notes larger than this are not opened in the editor: a text box of that
// size would be of no use and could exhaust the memory.
constexpr qint64 kMaxEditorNotesBytes = 8 * 1024 * 1024;
// True when the notes of the contact are too large to edit.
bool NotesTooLargeToEdit(int group, int slot);
// The message shown instead of the editor then.
QString NotesTooLargeText(int group, int slot);

// What the editor shows of a contact when it opens: all from the files, read
// together, never from the board's copy (another copy of the program may have
// changed the contact since).
struct EditorContent {
    ContactRecord record;
    QString notes;
};
// Opens the contact's notes file (creating it empty when missing) and reads
// it whole, then reads the contact's record.
EditorContent LoadEditorContent(int group, int slot);

// The main fields as the user left them.
struct EditorFields {
    QString name;
    QString number;
    QString email;
    int32_t color = kWhite;
    QString notes;
};
// The name stored for what the name box holds: trimmed of blanks, "Untitled"
// when nothing is left.
QString StoredName(const QString& box);
// Puts the fields into record (text padded, number and email untrimmed) and
// saves the record and the notes together, or neither: what failed is
// returned and the files stay as they were.
std::optional<SaveFailure> SaveEditorContent(int group, int slot, ContactRecord& record,
                                             const EditorFields& f);
// The message of a save that failed: the file and the system's reason, and
// that the text is still in the editor.
QString SaveFailureText(const SaveFailure& f);

// Additional entries of a record.
void MoveExtra(ContactRecord& r, int from, int to);
void ClearExtra(ContactRecord& r, int index);

// Which box takes the focus after a click on a colour button.
enum class FocusBox { Contact, Number, Email };
FocusBox FocusAfterColor(const QString& name, const QString& number, const QString& email);

// Top-left of the entry dialog, in twips: level with the slot, right edges
// flush with the editor's, pulled up so that its bottom does not pass the main
// window's bottom. Rectangles are outer window rectangles in twips; slotTop is
// the slot's top within the editor.
QPoint EntryDialogPlace(const QRect& editor, int slotTop, const QSize& dialog, const QRect& main);

} // namespace tw
