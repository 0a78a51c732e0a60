// The board's direct actions on a contact: the floating Dial and Email
// buttons and the "Copy" item of the slot menu.
#include "forms/FocusBack.h"
#include "forms/FormKit.h"
#include "forms/comms/Dialler.h"
#include "forms/main/Edit.h"
#include "model/AppState.h"
#include "rules/ContactClip.h"
#include "rules/Dialler.h"
#include "rules/Launch.h"

#include <QLabel>
#include <QPushButton>

namespace tw {

void Edit::connectDialAndCopy() {
    // A press that became a drag ends in the drop: the release never reaches
    // the button, so a dragged button neither dials nor mails.
    OnMouseUp(DialButton, [this](int) { DialButton_MouseUp(); });
    OnMouseUp(EmailButton, [this](int) { EmailButton_MouseUp(); });
}

void Edit::DialButton_MouseUp() {
    Holdfocus->setFocus();
    const QString shown = CPhone->text();
    const QString number = DialableNumber(shown);
    if (DialInProgress()) {
        DialNumber(number); // refused, with the alert sound
        return;
    }
    DialButton->setCursor(Qt::WaitCursor);
    DialNumber(number, shown);
    DialButton->unsetCursor();
    if (app().Settings.AutoMinimize == 1) Minimize();
}

void Edit::EmailButton_MouseUp() {
    Holdfocus->setFocus();
    LaunchMail(CEmail->text());
    if (TakeFocusBack(Holdfocus) && app().Settings.AutoMinimize == 1) Minimize();
}

void Edit::Copy_Click() {
    const SlotRef p = board().PointedSlot;
    if (p.Kind < 1 || p.Kind > kColumns) return;
    AppState& a = app();
    a.ContactClip = ClipOfContact(a.Settings.columnGroup(p.Kind), p.Index);
}

} // namespace tw
