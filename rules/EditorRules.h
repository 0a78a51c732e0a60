// The contact editor's rules apart from its widgets: the number boxes' key
// filter, the layout shifts of a 96-DPI screen, loading and saving a contact,
// the additional entries and the entry dialog's place.
#pragma once

#include "model/Records.h"
#include "rules/ContactMerge.h"
#include "storage/ContactFiles.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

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
constexpr qint64 kMaxEditorNotesBytes = qint64{8} * 1024 * 1024;
// True when the notes of the contact are too large to edit.
bool NotesTooLargeToEdit(int group, int slot);
// The message shown instead of the editor then.
QString NotesTooLargeText(int group, int slot);

// What the editor shows of a contact when it opens: all from the files, read
// together, never from the board's copy (another copy of the program may have
// changed the contact since).
struct EditorContent {
    // As the files hold it: what a save compares the files with.
    ContactVersion stored;
    // The notes as the notes box shows them.
    QString notes;
};
// Opens the contact's notes file (creating it empty when missing) and reads
// it whole, then reads the contact's record. The notes of an empty slot are
// none, whatever an earlier contact left in its notes file.
EditorContent LoadEditorContent(int group, int slot);

// The main fields as the editor shows them.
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
// The contact as the editor holds it: `loaded` with the additional entries of
// `entries` and every main field whose box the user changed (`now` differs
// from `shown`, what the boxes showed when the editor opened): the name
// trimmed (blank when the box is), number and email untrimmed, the notes as
// stored. A field the user left keeps its loaded bytes.
ContactVersion EditedVersion(const ContactVersion& loaded, const ContactRecord& entries,
                             const EditorFields& shown, const EditorFields& now);

// What a save of the editor did.
struct EditorSave {
    // Saved, or the failure of a save that did not happen: the files stay
    // as they were.
    Status written;
    // Another version on the disk needed a slot of its own and no slot of
    // the whole book was empty: nothing was written.
    bool noRoom = false;
    // What the slot holds now.
    ContactVersion saved;
    // Where the version found on the disk went when it was kept as a second
    // contact (group -1 when it was not), and the fields changed on both
    // sides.
    int copyGroup = -1;
    int copySlot = -1;
    ContactRecord copy;
    QStringList conflicts;
};
// Saves the contact of the editor, which opened with `loaded` and holds
// `edited` now, without undoing what was saved to the slot meanwhile (an
// import, a second copy of the program, a sync): the slot as the disk holds
// it is merged with the editor's changes (MergeContact). Where both changed
// the same field the editor's text takes the slot and the disk's version is
// saved whole as a second contact: in the first empty slot of the group, or
// of the groups after it. A blank name is saved as "Untitled". Each contact is
// saved with its notes together or not at all.
EditorSave SaveEditorContent(int group, int slot, const ContactVersion& loaded,
                             const ContactVersion& edited);
// The message of a save that failed: the file and the system's reason, and
// that the text is still in the editor.
QString SaveFailureText(const FileError& f);
// The message of a save that kept a second version, or could find no room
// for it.
QString SecondVersionText(const EditorSave& s);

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
