/*
 * A frameless, non-activating tool window with one checkable Dialer button, sized to the button.
 * The event filter defers winBtnMouseUp through the event queue whenever any mouse button is
 * released over WinBtn. The destructor runs unloaded.
 */
#include "forms/main/EdgeForm.h"

#include "forms/Twips.h"

#include <QEvent>
#include <QPushButton>

namespace tw {

EdgeForm::EdgeForm() {
    setObjectName(QStringLiteral("EdgeForm"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    WinBtn = new QPushButton(QStringLiteral("Dialer"), this);
    WinBtn->setObjectName(QStringLiteral("WinBtn"));
    WinBtn->setCheckable(true);
    WinBtn->setFocusPolicy(Qt::NoFocus);
    PlaceTwips(WinBtn, QRect(0, 0, 1056, 336));
    WinBtn->installEventFilter(this);
    // Fixes the window to the button's pixel size, computed from its twips by PlaceTwips.
    setFixedSize(WinBtn->size());
}

EdgeForm::~EdgeForm() {
    if (unloaded) unloaded();
}

bool EdgeForm::eventFilter(QObject* o, QEvent* e) {
    if (o == WinBtn && e->type() == QEvent::MouseButtonRelease && winBtnMouseUp) {
        // The handler unloads this form: let the event finish first.
        auto handler = winBtnMouseUp;
        QMetaObject::invokeMethod(
            this, [handler] { handler(); }, Qt::QueuedConnection);
    }
    // The release still reaches WinBtn, so it toggles its checked state as usual.
    return false;
}

} // namespace tw
