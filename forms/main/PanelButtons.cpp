// The dialog buttons of the right-hand panel.
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/global/GlobalChangeDialog.h"
#include "forms/main/MainWindow.h"
#include "forms/options/AboutBox.h"
#include "forms/options/OptionsDialog.h"
#include "platform/Platform.h"

#include <QFrame>
#include <QPushButton>

namespace tw {

void MainWindow::connectPanelButtons() {
    OnMouseUp(optionsButton_, [this](Qt::MouseButton) { openOptions(); });
    OnMouseUp(upgradesButton_, [this](Qt::MouseButton) { openAbout(); });
    // Any release of a press on the button, also one that ends outside it;
    // after the release has been handled, as the dialog is modal.
    globalChangeButton_->installEventFilter(new EventTap(
        [this](QObject*, QEvent* e) {
            if (e->type() == QEvent::MouseButtonRelease)
                QMetaObject::invokeMethod(this, &MainWindow::openGlobalChange,
                                          Qt::QueuedConnection);
            return false;
        },
        globalChangeButton_));
}

void MainWindow::openGlobalChange() {
    focusSink_->setFocus();
    GlobalChangeDialog form(this);
    services().dialogs->runModal(form);
}

void MainWindow::openOptions() {
    focusSink_->setFocus();
    OptionsDialog form(this, [this](bool on) { showHelpPanel(on); });
    services().dialogs->runModal(form);
}

void MainWindow::openAbout() {
    focusSink_->setFocus();
    AboutBox form(this, controlsPanel_->geometry());
    services().dialogs->runModal(form);
}

} // namespace tw
