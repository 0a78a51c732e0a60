// The dialog buttons of the right-hand panel.
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/global/GlobalForm.h"
#include "forms/main/Edit.h"
#include "forms/options/AboutForm.h"
#include "forms/options/SettingsForm.h"
#include "platform/Platform.h"

#include <QFrame>
#include <QPushButton>

namespace tw {

void Edit::connectPanelButtons() {
    OnMouseUp(OptionsBtn, [this](int) { OptionsBtn_MouseUp(); });
    OnMouseUp(UpgradesBtn, [this](int) { UpgradesBtn_MouseUp(); });
    // Any release of a press on the button, also one that ends outside it;
    // after the release has been handled, as the dialog is modal.
    GlobChangeBtn->installEventFilter(new EventTap(
        [this](QObject*, QEvent* e) {
            if (e->type() == QEvent::MouseButtonRelease)
                QMetaObject::invokeMethod(this, &Edit::GlobChangeBtn_MouseUp, Qt::QueuedConnection);
            return false;
        },
        GlobChangeBtn));
}

void Edit::GlobChangeBtn_MouseUp() {
    Holdfocus->setFocus();
    GlobalForm form(this);
    services().dialogs->runModal(form);
}

void Edit::OptionsBtn_MouseUp() {
    Holdfocus->setFocus();
    SettingsForm form(this, [this](bool on) { ShowHelpPanel(on); });
    services().dialogs->runModal(form);
}

void Edit::UpgradesBtn_MouseUp() {
    Holdfocus->setFocus();
    AboutForm form(this, ControlsFrame->geometry());
    services().dialogs->runModal(form);
}

} // namespace tw
