#include "rules/EditorRules.h"

#include "model/AppState.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"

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

void SaveEditorContent(int group, int slot, ContactRecord& record, const EditorFields& f) {
    record.Color = f.color;
    record.Name = MakeField(f.name);
    record.Number = MakeField(f.number);
    record.Email = MakeField(f.email);
    const QString& folder = app().DataFolder;
    WriteContact(folder, group, slot, record);
    ReplaceNotes(NotesFilePath(folder, group, slot), NotesToFile(f.notes));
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
