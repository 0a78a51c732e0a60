// The board's direct actions on a contact: the floating Dial and Email
// buttons and the "Copy" item of the slot menu.
#include "forms/FocusBack.h"
#include "forms/FormKit.h"
#include "forms/comms/ModemCall.h"
#include "forms/main/BoardPanel.h"
#include "model/AppState.h"
#include "rules/ContactClip.h"
#include "rules/Launch.h"
#include "rules/ModemProtocol.h"

#include <QLabel>
#include <QPushButton>

namespace tw {

void BoardPanel::dialButtonReleased() {
    focusSink_->setFocus();
    const QString shown = detailsNumber_->text();
    const QString number = DialableNumber(shown);
    if (DialInProgress()) {
        DialNumber(number); // refused, with the alert sound
        return;
    }
    dialButton_->setCursor(Qt::WaitCursor);
    DialNumber(number, shown);
    dialButton_->unsetCursor();
    if (app().Settings.AutoMinimize == 1) emit minimizeWanted();
}

void BoardPanel::emailButtonReleased() {
    focusSink_->setFocus();
    LaunchMail(detailsEmail_->text());
    if (TakeFocusBack(focusSink_) && app().Settings.AutoMinimize == 1) emit minimizeWanted();
}

void BoardPanel::copyContact() {
    const SlotRef p = board().PointedSlot;
    if (p.Kind != HoverKind::BoardSlot) return;
    AppState& a = app();
    a.ContactClip = ClipOfContact(a.Settings.columnGroup(p.Column), p.Index);
}

} // namespace tw
