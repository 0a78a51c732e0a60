#include "rules/EditorRules.h"

#include "model/AppState.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"

#include "storage/FileIO.h"

#include <cstring>

namespace tw {

const char* const kNumberChars = ",1234567890- )(#*";

bool NumberKeyAllowed(char16_t c) {
    if (c == 8 || c == 13) return true;
    return c != 0 && c < 128 && std::strchr(kNumberChars, int(c)) != nullptr;
}

int ShowNameShift(int index) {
    int k = 0;
    for (int step : {3, 8, 13, 18, 23})
        if (step <= index) ++k;
    return k * 15 - 60;
}

EditorContent LoadEditorContent(int group, int slot) {
    EditorContent c;
    const QString& folder = app().DataFolder;
    c.notes = NotesFromFile(ReadNotes(NotesFilePath(folder, group, slot)));
    c.record = ReadContact(folder, group, slot);
    return c;
}

QString StoredName(const QString& box) {
    const QString t = TrimSpaces(box);
    return t.isEmpty() ? QStringLiteral("Untitled") : t;
}

std::optional<SaveFailure> SaveEditorContent(int group, int slot, ContactRecord& record,
                                             const EditorFields& f) {
    ContactRecord changed = record;
    changed.Color = f.color;
    changed.Name = MakeField(f.name);
    changed.Number = MakeField(f.number);
    changed.Email = MakeField(f.email);
    auto failure =
        SaveContactWithNotes(app().DataFolder, group, slot, changed, NotesToFile(f.notes));
    if (!failure) record = changed;
    return failure;
}

QString SaveFailureText(const SaveFailure& f) {
    return QStringLiteral("Error - The contact could not be saved !   \r\n\r\n%1:   \r\n%2.   "
                          "\r\n\r\nYour changes are still in the editor: try again, or copy "
                          "the text out.   ")
        .arg(f.path, QString::fromLocal8Bit(strerror(f.error)));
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
    if (!name.isEmpty() && number.isEmpty()) return FocusBox::Number;
    if (!name.isEmpty() && email.isEmpty()) return FocusBox::Email;
    return FocusBox::Contact;
}

QPoint EntryDialogPlace(const QRect& editor, int slotTop, const QSize& dialog, const QRect& main) {
    int top = editor.top() + slotTop;
    const int left = editor.left() + editor.width() - dialog.width();
    const int mainBottom = main.top() + main.height();
    if (top + dialog.height() > mainBottom) top = mainBottom - dialog.height();
    return {left, top};
}

} // namespace tw
