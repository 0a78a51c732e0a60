/*
 * A frameless tool window holding one checkable Dialer button, sized to that button and shown
 * without taking the focus. A release of any mouse button on the button runs winBtnMouseUp later,
 * through the event queue. Destruction runs unloaded.
 */
#include "forms/main/EdgeButton.h"

#include "forms/Twips.h"

#include <QEvent>
#include <QPushButton>

namespace tw {

EdgeButton::EdgeButton() {
    setObjectName(QStringLiteral("EdgeButton"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    dialerButton = new QPushButton(QStringLiteral("Dialer"), this);
    dialerButton->setObjectName(QStringLiteral("dialerButton"));
    dialerButton->setCheckable(true);
    dialerButton->setFocusPolicy(Qt::NoFocus);
    PlaceTwips(dialerButton, QRect(0, 0, 1056, 336));
    dialerButton->installEventFilter(this);
    setFixedSize(dialerButton->size());
}

EdgeButton::~EdgeButton() {
    if (unloaded) unloaded();
}

bool EdgeButton::eventFilter(QObject* o, QEvent* e) {
    if (o == dialerButton && e->type() == QEvent::MouseButtonRelease && winBtnMouseUp) {
        // The handler unloads this form: let the event finish first.
        auto handler = winBtnMouseUp;
        QMetaObject::invokeMethod(
            this, [handler] { handler(); }, Qt::QueuedConnection);
    }
    // Returning false lets the button handle the release too, including its checked toggle.
    return false;
}

} // namespace tw
