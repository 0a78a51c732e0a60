#include "forms/FocusBack.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tw {

bool TakeFocusBack(QWidget* w) {
    const QPointer<QWidget> target = w;
    for (int tries = 0; target; ++tries) {
        target->setFocus();
        if (target->hasFocus()) return true;
        if (tries == kFocusTries) return false;
        // Events run meanwhile, the pointer and the windows stay alive.
        QEventLoop wait;
        QTimer::singleShot(kFocusRetryMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return false;
}

} // namespace tw
