// The contact editor's Dial and Email buttons, and the contact clipboard's
// menu over the additional slots.
#include "forms/FocusBack.h"
#include "forms/FormKit.h"
#include "forms/comms/Dialler.h"
#include "forms/editor/AddNo.h"
#include "model/AppState.h"
#include "model/Board.h"
#include "platform/Platform.h"
#include "rules/ContactClip.h"
#include "rules/Dialler.h"
#include "rules/EditorRules.h"
#include "rules/Launch.h"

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
    return p.Kind == 4 && p.Index >= 0 && p.Index < kExtraCount ? p.Index : -1;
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

void AddNo::connectDialAndClip() {
    // A disabled button takes no click; a floating button dragged away ends in
    // the drop, whose release never reaches it.
    OnMouseUp(DialButtonM, [this](int) {
        if (DialButtonM->isEnabled()) DialButtonM_MouseUp();
    });
    OnMouseUp(EmailButtonM, [this](int) {
        if (EmailButtonM->isEnabled()) EmailButtonM_MouseUp();
    });
    OnMouseUp(DialButton, [this](int) { DialButton_MouseUp(); });
    OnMouseUp(EmailButton, [this](int) { EmailButton_MouseUp(); });
}

void AddNo::DialButtonM_MouseUp() {
    Holdfocus->setFocus();
    DialWithHourglass(DialButtonM, Number->text());
    NotesBox()->setFocus();
}

void AddNo::DialButton_MouseUp() {
    const int i = PointedExtra();
    if (i < 0) return;
    NotesBox()->setFocus();
    DialWithHourglass(DialButton, FieldText(record_.ExtraNumber[size_t(i)]));
}

void AddNo::EmailButtonM_MouseUp() {
    LaunchMail(Email->text());
    TakeFocusBack(NotesBox());
}

void AddNo::EmailButton_MouseUp() {
    const int i = PointedExtra();
    if (i < 0) return;
    NotesBox()->setFocus();
    LaunchMail(TrimSpaces(FieldText(record_.ExtraEmail[size_t(i)])));
    TakeFocusBack(NotesBox());
}

void AddNo::ShowName_RightClick(int index) {
    // The menu acts on the pointed slot: make it the slot clicked, also when
    // the pointer came onto it without a move.
    ShowName_MouseMove(index, 0, 0, 0);
    const bool filled = !ShowName[size_t(index)]->text().isEmpty();
    const bool paste = !filled && !ClipIsEmpty(app().ContactClip);
    switch (services().dialogs->popupMenu(
        {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")},
        {filled, filled, paste})) {
    case 0:
        Cut_Click();
        break;
    case 1:
        Copy_Click();
        break;
    case 2:
        Paste_Click();
        break;
    default:
        break;
    }
}

void AddNo::Cut_Click() {
    const int i = PointedExtra();
    if (i < 0 || ShowName[size_t(i)]->text().isEmpty()) return;
    ClearHover();
    ContactRecord& r = record_;
    app().ContactClip = ClipOfExtra(r, i, r.ExtraColor[size_t(i)]);
    ClearExtra(r, i);
    SetShowName(i, QString(), kWhite);
}

void AddNo::Copy_Click() {
    const int i = PointedExtra();
    if (i < 0 || ShowName[size_t(i)]->text().isEmpty()) return;
    // Puts the slot's own colour back after its highlight: the colour shown is
    // the one copied.
    ClearHover();
    app().ContactClip = ClipOfExtra(record_, i, ShowNameColor(i));
}

void AddNo::Paste_Click() {
    const int i = PointedExtra();
    const ContactClipRecord& clip = app().ContactClip;
    // Never over an entry: only an empty slot takes a paste.
    if (i < 0 || !ShowName[size_t(i)]->text().isEmpty() || ClipIsEmpty(clip)) return;
    ClearHover();
    PasteExtra(record_, i, clip);
    SetShowName(i, FieldText(clip.Name), IsPaletteColor(clip.Color) ? clip.Color : kWhite);
}

} // namespace tw
