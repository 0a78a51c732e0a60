// The contact editor's Dial and Email buttons, and the contact clipboard's
// menu over the additional slots.
#include "forms/FocusBack.h"
#include "forms/FormKit.h"
#include "forms/comms/ModemCall.h"
#include "forms/editor/ContactEditor.h"
#include "model/AppState.h"
#include "model/Board.h"
#include "platform/Platform.h"
#include "rules/ContactClip.h"
#include "rules/EditorRules.h"
#include "rules/Launch.h"
#include "rules/ModemProtocol.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tw {

namespace {

// The additional slot the floating buttons and the menu act on; -1 when the
// pointed slot is not one of the editor's.
int PointedExtra() {
    const SlotRef p = board().PointedSlot;
    return p.Kind == HoverKind::EditorEntry && p.Index >= 0 && p.Index < kExtraCount ? p.Index : -1;
}

// Dials through DialNumber with the hourglass over `button` while the call
// runs; a click while another call runs is refused by DialNumber and leaves
// that call's pointer alone.
void DialWithHourglass(QPushButton* button, const QString& shown) {
    const QString number = DialableNumber(shown);
    if (DialInProgress()) {
        DialNumber(number);
        return;
    }
    button->setCursor(Qt::WaitCursor);
    DialNumber(number, shown);
    button->unsetCursor();
}

} // namespace

void ContactEditor::connectDialAndClip() {
    // A disabled button takes no click; a floating button dragged away ends in
    // the drop, whose release never reaches it.
    OnMouseUp(dialMainButton, [this](Qt::MouseButton) {
        if (dialMainButton->isEnabled()) dialMainNumber();
    });
    OnMouseUp(emailMainButton, [this](Qt::MouseButton) {
        if (emailMainButton->isEnabled()) emailMainAddress();
    });
    OnMouseUp(dialButton, [this](Qt::MouseButton) { dialButtonReleased(); });
    OnMouseUp(emailButton, [this](Qt::MouseButton) { emailButtonReleased(); });
}

void ContactEditor::dialMainNumber() {
    focusSink->setFocus();
    DialWithHourglass(dialMainButton, numberBox->text());
    visibleNotesBox()->setFocus();
}

void ContactEditor::dialButtonReleased() {
    const int i = PointedExtra();
    if (i < 0) return;
    visibleNotesBox()->setFocus();
    DialWithHourglass(dialButton, FieldText(record_.ExtraNumber[size_t(i)]));
}

void ContactEditor::emailMainAddress() {
    LaunchMail(emailBox->text());
    TakeFocusBack(visibleNotesBox());
}

void ContactEditor::emailButtonReleased() {
    const int i = PointedExtra();
    if (i < 0) return;
    visibleNotesBox()->setFocus();
    LaunchMail(TrimSpaces(FieldText(record_.ExtraEmail[size_t(i)])));
    TakeFocusBack(visibleNotesBox());
}

void ContactEditor::entryMenu(int index) {
    // The menu acts on the pointed slot: make it the slot clicked, also when
    // the pointer came onto it without a move.
    entryMouseMoved(index, Qt::NoButton, 0, 0);
    const bool filled = !entryLabels[size_t(index)]->text().isEmpty();
    const bool paste = !filled && !ClipIsEmpty(app().ContactClip);
    switch (services().dialogs->popupMenu(
        {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")},
        {filled, filled, paste})) {
    case 0:
        cutEntry();
        break;
    case 1:
        copyContact();
        break;
    case 2:
        pasteEntry();
        break;
    default:
        break;
    }
}

void ContactEditor::cutEntry() {
    const int i = PointedExtra();
    if (i < 0 || entryLabels[size_t(i)]->text().isEmpty()) return;
    ClearHover();
    ContactRecord& r = record_;
    app().ContactClip = ClipOfExtra(r, i, r.ExtraColor[size_t(i)]);
    ClearExtra(r, i);
    setEntryLabel(i, QString(), kWhite);
}

void ContactEditor::copyContact() {
    const int i = PointedExtra();
    if (i < 0 || entryLabels[size_t(i)]->text().isEmpty()) return;
    // Puts the slot's own colour back after its highlight: the colour shown is
    // the one copied.
    ClearHover();
    app().ContactClip = ClipOfExtra(record_, i, entryColor(i));
}

void ContactEditor::pasteEntry() {
    const int i = PointedExtra();
    const ContactClipRecord& clip = app().ContactClip;
    // Never over an entry: only an empty slot takes a paste.
    if (i < 0 || !entryLabels[size_t(i)]->text().isEmpty() || ClipIsEmpty(clip)) return;
    ClearHover();
    PasteExtra(record_, i, clip);
    setEntryLabel(i, FieldText(clip.Name), IsPaletteColor(clip.Color) ? clip.Color : kWhite);
}

} // namespace tw
