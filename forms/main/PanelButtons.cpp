// The dialog buttons of the right-hand panel.
#include "forms/FormKit.h"
#include "forms/main/Edit.h"
#include "forms/options/SettingsForm.h"
#include "platform/Platform.h"

#include <QFrame>
#include <QPushButton>

namespace tw {

void Edit::connectPanelButtons() {
    OnMouseUp(OptionsBtn, [this](int) { OptionsBtn_MouseUp(); });
}

void Edit::OptionsBtn_MouseUp() {
    Holdfocus->setFocus();
    SettingsForm form(this, [this](bool on) { ShowHelpPanel(on); });
    services().dialogs->runModal(form);
}

} // namespace tw
