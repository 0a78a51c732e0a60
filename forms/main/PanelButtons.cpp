// The dialog buttons of the right-hand panel.
#include "forms/FormKit.h"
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
