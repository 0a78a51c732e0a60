// The board's direct actions on a contact: the floating Dial and Email
// buttons and the "Copy" item of the slot menu.
#include "forms/FocusBack.h"
#include "forms/FormKit.h"
#include "forms/comms/ModemCall.h"
#include "forms/main/MainWindow.h"
#include "model/AppState.h"
#include "rules/ContactClip.h"
#include "rules/Launch.h"
#include "rules/ModemProtocol.h"

#include <QLabel>
#include <QPushButton>

namespace tw {

void MainWindow::connectDialAndCopy() {
    // A press that became a drag ends in the drop: the release never reaches
    // the button, so a dragged button neither dials nor mails.
    OnMouseUp(dialButton, [this](int) { dialButtonReleased(); });
    OnMouseUp(emailButton, [this](int) { emailButtonReleased(); });
}

void MainWindow::dialButtonReleased() {
    focusSink->setFocus();
    const QString shown = detailsNumber->text();
    const QString number = DialableNumber(shown);
    if (DialInProgress()) {
        DialNumber(number); // refused, with the alert sound
        return;
    }
    dialButton->setCursor(Qt::WaitCursor);
    DialNumber(number, shown);
    dialButton->unsetCursor();
    if (app().Settings.AutoMinimize == 1) minimizeToTray();
}

void MainWindow::emailButtonReleased() {
    focusSink->setFocus();
    LaunchMail(detailsEmail->text());
    if (TakeFocusBack(focusSink) && app().Settings.AutoMinimize == 1) minimizeToTray();
}

void MainWindow::copyContact() {
    const SlotRef p = board().PointedSlot;
    if (p.Kind < 1 || p.Kind > kColumns) return;
    AppState& a = app();
    a.ContactClip = ClipOfContact(a.Settings.columnGroup(p.Kind), p.Index);
}

} // namespace tw
