/*
 * Holds the editor's rules apart from its widgets. Loading reads the notes and then the record
 * from the data folder, and EditedVersion lays only the boxes the user changed over the loaded
 * version. SaveEditorContent reads the disk again and merges with MergeContact. When both sides
 * changed a field, it saves the disk's version into an empty slot before the merged one, so a
 * failure or a lack of room never drops either version. The text builders turn an EditorSave,
 * FileError or notes size into messages.
 */
#include "rules/EditorRules.h"

#include "model/AppState.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"

#include "storage/ExchangeFiles.h"
#include "storage/FileIO.h"

#include <cstring>

namespace tw {

const char* const kNumberChars = ",1234567890- )(#*";

bool NumberKeyAllowed(char16_t c) {
    // 8 is Backspace and 13 is Enter.
    if (c == 8 || c == 13) return true;
    // c != 0 is needed because strchr also finds the string's terminating zero, so 0 would pass. c
    // < 128 keeps the value within char range.
    return c != 0 && c < 128 && std::strchr(kNumberChars, int(c)) != nullptr;
}

int ShowNameShift(int index) {
    // Counts the thresholds 3, 8, 13, 18 and 23 that index has reached. Index 0 gives -60, index 8
    // gives 2*15-60 = -30, and index 24 gives 15.
    int k = 0;
    for (int step : {3, 8, 13, 18, 23})
        if (step <= index) ++k;
    return k * 15 - 60;
}

EditorContent LoadEditorContent(int group, int slot) {
    EditorContent c;
    const QString& folder = app().DataFolder;
    QByteArray notes = ReadNotesOrExit(NotesFilePath(folder, group, slot));
    c.stored.record = ReadContactOrExit(folder, group, slot);
    // When the slot's record is blank, notes an earlier contact left in the file are dropped, so
    // the stored notes are empty.
    if (IsEmptyContact(c.stored.record)) notes.clear();
    c.stored.notes = notes;
    // stored keeps the file's bytes for the save's comparison; notes is the text the box shows.
    c.notes = NotesFromFile(notes);
    return c;
}

QString StoredName(const QString& box) {
    const QString t = TrimSpaces(box);
    return t.isEmpty() ? QStringLiteral("Untitled") : t;
}

ContactVersion EditedVersion(const ContactVersion& loaded, const ContactRecord& entries,
                             const EditorFields& shown, const EditorFields& now) {
    ContactVersion v = loaded;
    ContactRecord& r = v.record;
    r.ExtraColor = entries.ExtraColor;
    r.ExtraName = entries.ExtraName;
    r.ExtraNumber = entries.ExtraNumber;
    r.ExtraEmail = entries.ExtraEmail;
    // A box the user did not touch keeps the loaded bytes unchanged. The additional entries always
    // come from entries, whatever the boxes did.
    if (now.name != shown.name) r.Name = MakeField(TrimSpaces(now.name));
    if (now.number != shown.number) r.Number = MakeField(now.number);
    if (now.email != shown.email) r.Email = MakeField(now.email);
    if (now.color != shown.color) r.Color = now.color;
    if (now.notes != shown.notes) v.notes = NotesToFile(now.notes);
    return v;
}

namespace {

// The first empty slot of group g's file other than `except`, or -1.
int EmptySlotIn(const QString& folder, int group, int except) {
    // Reads the whole group file. except keeps the slot being saved, which may be blank on disk,
    // from being chosen for the copy.
    const std::array<ContactRecord, kSlotsPerGroup> records = ReadGroupRecordsOrExit(folder, group);
    for (int s = 0; s < kSlotsPerGroup; ++s)
        if (s != except && IsEmptyContact(records[size_t(s)])) return s;
    return -1;
}

} // namespace

EditorSave SaveEditorContent(int group, int slot, const ContactVersion& loaded,
                             const ContactVersion& edited) {
    EditorSave out;
    const QString& folder = app().DataFolder;
    // The disk is read again now, not when the editor opened, so anything saved meanwhile takes
    // part in the merge.
    const StoredContact disk = ReadStoredContactOrExit(folder, group, slot, kMaxEditorNotesBytes);
    const ContactMerge m = MergeContact(loaded, edited, disk.version);
    out.saved = m.merged;
    out.conflicts = m.conflicts;
    // A merged contact with no name is saved as "Untitled", so the slot does not read as empty
    // afterwards.
    if (IsEmptyContact(out.saved.record)) out.saved.record.Name = MakeField(StoredName({}));
    const QString notesPath = NotesFilePath(folder, group, slot);

    if (m.otherCopy) {
        // The disk's version first, whole, into an empty slot.
        for (int k = 0; k < kGroupCount && out.copyGroup < 0; ++k) {
            // Groups are searched from the editor's own group onward, wrapping past the last.
            // Starting at group 3, the order is 3, 4, up to the last, then 0, 1, 2. The loop ends
            // at the first find.
            const int g = (group + k) % kGroupCount;
            const int s = EmptySlotIn(folder, g, g == group ? slot : -1);
            if (s >= 0) out.copyGroup = g, out.copySlot = s;
        }
        // No room: nothing is written, while saved and conflicts still describe the merge for the
        // message.
        if (out.copyGroup < 0) {
            out.noRoom = true;
            return out;
        }
        out.copy = m.otherCopy->record;
        // When the disk's notes were read whole, the copy gets the other version's notes bytes.
        // Otherwise no bytes are passed and the slot's notes path is given instead.
        const QByteArray* notes = disk.notesWhole ? &m.otherCopy->notes : nullptr;
        out.written = SaveContactWithNotes(folder, out.copyGroup, out.copySlot, out.copy, notes,
                                           disk.notesWhole ? QString() : notesPath);
        // The copy is written before the slot itself. If it fails, the slot is untouched and the
        // disk's version is still in it.
        if (!out.written) return out;
    }
    // Notes of the disk too large to read whole are left in their file when
    // they are the ones to keep.
    const bool keepNotesFile = !disk.notesWhole && out.saved.notes == disk.version.notes;
    out.written = SaveContactWithNotes(folder, group, slot, out.saved.record,
                                       keepNotesFile ? nullptr : &out.saved.notes, QString());
    return out;
}

QString SecondVersionText(const EditorSave& s) {
    // A conflict list of only "contact" comes from MergeContact's case where both sides made a
    // contact in an empty slot.
    const QString what =
        s.conflicts == QStringList{QStringLiteral("contact")}
            ? QStringLiteral("a contact was saved in this slot")
            : QStringLiteral("this contact was changed (%1)").arg(s.conflicts.join(u", "));
    if (s.noRoom)
        return QStringLiteral(" While the editor was open, %1 by another program or copy.   "
                              "\r\n\r\nYour changes are not saved: no group has an empty slot "
                              "for the other version, and neither is dropped. Empty a slot and "
                              "save again.   ")
            .arg(what);
    return QStringLiteral(" While the editor was open, %1 by another program or copy.   "
                          "\r\n\r\nYour version is saved here; the other one is kept as a "
                          "second contact in group %2, slot %3.   ")
        .arg(what)
        .arg(s.copyGroup + 1)
        .arg(s.copySlot + 1);
}

QString SaveFailureText(const FileError& f) {
    return QStringLiteral("Error - The contact could not be saved !   \r\n\r\n%1:   \r\n%2.   "
                          "\r\n\r\nYour changes are still in the editor: try again, or copy "
                          "the text out.   ")
        .arg(f.path, f.reason);
}

bool NotesTooLargeToEdit(int group, int slot) {
    return FileSize(NotesFilePath(app().DataFolder, group, slot)) > kMaxEditorNotesBytes;
}

QString NotesTooLargeText(int group, int slot) {
    const QString path = NotesFilePath(app().DataFolder, group, slot);
    return QStringLiteral(" The notes of this contact are too large to edit (%1 MB):   \r\n%2   ")
        .arg((FileSize(path) + (1 << 20) - 1) >> 20)
        .arg(path);
}

void MoveExtra(ContactRecord& r, int from, int to) {
    const auto f = size_t(from), t = size_t(to);
    // from's four fields replace to's, then from is cleared to a white blank entry.
    r.ExtraColor[t] = r.ExtraColor[f];
    r.ExtraName[t] = r.ExtraName[f];
    r.ExtraNumber[t] = r.ExtraNumber[f];
    r.ExtraEmail[t] = r.ExtraEmail[f];
    ClearExtra(r, from);
}

void ClearExtra(ContactRecord& r, int index) {
    const auto i = size_t(index);
    r.ExtraColor[i] = kWhite;
    r.ExtraName[i] = BlankField();
    r.ExtraNumber[i] = BlankField();
    r.ExtraEmail[i] = BlankField();
}

FocusBox FocusAfterColor(const QString& name, const QString& number, const QString& email) {
    // Name filled but no number: the number box. Name and number but no email: the email box.
    // Otherwise, including an empty name, the contact box.
    if (!name.isEmpty() && number.isEmpty()) return FocusBox::Number;
    if (!name.isEmpty() && email.isEmpty()) return FocusBox::Email;
    return FocusBox::Contact;
}

QPoint EntryDialogPlace(const QRect& editor, int slotTop, const QSize& dialog, const QRect& main) {
    int top = editor.top() + slotTop;
    const int left = editor.left() + editor.width() - dialog.width();
    const int mainBottom = main.top() + main.height();
    // Only the bottom is pulled up. Example: editor top 1000, slotTop 2000, dialog height 3000,
    // main bottom 5000. Since 3000+3000 > 5000, top becomes 2000.
    if (top + dialog.height() > mainBottom) top = mainBottom - dialog.height();
    return {left, top};
}

} // namespace tw
