/*
 * Builds the fixed-size dialling dialog, which holds a bold centred label with the number, an
 * off-screen focus holder and a single-shot timer that accepts the dialog when it runs out.
 * prepare sets the caption, centres the window and fills the label. showEvent starts the timer,
 * while a close by the user stops it and sets closeRequested. Escape is swallowed so it cannot
 * reject the dialog.
 */
#include "forms/comms/DiallingWindow.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "model/AppState.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace tw {

namespace {
constexpr int kWidth = 5820;
constexpr int kHeight = 684;
} // namespace

DiallingWindow::DiallingWindow(const QString& number, QWidget* parent, int closeAfterMs)
    : QDialog(parent), number_(number) {
    setObjectName(QStringLiteral("DiallingWindow"));
    // A title, the window menu and the close box; no minimise or maximise box.
    SetFixedWindowFlags(this, Qt::Dialog, true);
    setFixedSize(PxX(kWidth), PxY(kHeight));

    Label1 = MakeLabel(this, "Label1", "", QRect(108, 144, 5520, 444));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont bold = Label1->font();
    bold.setPointSize(8);
    bold.setBold(true);
    Label1->setFont(bold);

    // Its negative twips put it outside the window, so it holds the focus unseen.
    holdfocus = MakeHoldfocus(this, QRect(-600, -600, 156, 156));
    holdfocus->setObjectName(QStringLiteral("holdfocus"));

    closeTimer = new QTimer(this);
    closeTimer->setObjectName(QStringLiteral("CloseTimer"));
    closeTimer->setSingleShot(true);
    closeTimer->setTimerType(Qt::PreciseTimer);
    closeTimer->setInterval(closeAfterMs);
    // Running out ends the dialog as Accepted.
    connect(closeTimer, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });

    prepare();
}

void DiallingWindow::prepare() {
    setWindowIcon(AppIcon());
    setWindowTitle(app().AppTitle);
    closeRequested = false;
    if (const Screen* screen = services().screen)
        move(PxX((screen->widthTwips() - kWidth) / 2), PxY((screen->heightTwips() - kHeight) / 2));
    Label1->setText(QStringLiteral("Dialing.....") + number_);
}

void DiallingWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The focus holder takes the focus so no control shows a focus frame. The timer starts only
    // when idle, so showing the window again does not restart the countdown.
    holdfocus->setFocus();
    // A timer on the monotonic clock: no loop, no tick counter to wrap.
    if (!closeTimer->isActive()) closeTimer->start();
}

void DiallingWindow::closeEvent(QCloseEvent* e) {
    closeRequested = true;
    // Stopping the timer keeps a later timeout from calling done() after the user has closed the
    // dialog.
    closeTimer->stop();
    QDialog::closeEvent(e);
}

void DiallingWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // Accepting and returning keeps QDialog from rejecting the dialog on Escape.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tw
