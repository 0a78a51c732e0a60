/*
 * Runs one label drag at a time. start puts an outline frame over the label's window and installs
 * an application-wide event filter. eventFilter moves the outline and swallows that window's
 * presses, and the first release goes to finish, which removes both and reports the drop. A set
 * label_ marks a drag in progress, and start does nothing while one runs.
 */
#include "forms/ManualDrag.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPointer>

namespace tw {

ManualDrag::~ManualDrag() {
    // When destroyed during a drag, the filter comes off and the outline is deleted with it.
    if (label_) {
        qApp->removeEventFilter(this);
        delete outline_;
    }
}

void ManualDrag::start(QWidget* label, QPoint pointer) {
    if (label_) return;
    label_ = label;
    window_ = label->window();
    const QPoint topLeft = label->mapTo(window_, QPoint(0, 0));
    // offset_ keeps the pointer's place inside the label, so the outline moves with the pointer
    // instead of jumping its corner to it.
    offset_ = pointer - topLeft;

    outline_ = new QFrame(window_);
    outline_->setObjectName(QStringLiteral("DragOutline"));
    outline_->setFrameStyle(QFrame::Box | QFrame::Plain);
    outline_->setLineWidth(2);
    outline_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline_->setGeometry(QRect(topLeft, label->size()));
    outline_->raise();
    outline_->show();

    // A button that was pressed to start the drag must not stay down.
    for (QAbstractButton* b : window_->findChildren<QAbstractButton*>())
        if (b->isDown()) b->setDown(false);

    // The offscreen platform cannot grab; the button held keeps the mouse
    // events with the window there.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) label->grabMouse();
    qApp->installEventFilter(this);
}

bool ManualDrag::eventFilter(QObject* o, QEvent* e) {
    if (!label_ || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    // Only the dragged label's window is affected; events of other windows pass untouched.
    if (w->window() != window_) return false;
    switch (e->type()) {
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = window_->mapFromGlobal(m->globalPosition().toPoint());
        outline_->move(p - offset_);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        finish(window_->mapFromGlobal(m->globalPosition().toPoint()));
        return true;
    }
    default:
        return false;
    }
}

void ManualDrag::finish(QPoint pointer) {
    qApp->removeEventFilter(this);
    QPointer<QWidget> label = label_;
    // The grab is released only if the label still exists and still holds it.
    if (label && QWidget::mouseGrabber() == label) label->releaseMouse();
    delete outline_;
    outline_ = nullptr;
    // The outline is deleted above, so it cannot be returned as the target.
    QWidget* target = window_->childAt(pointer);
    // State is cleared before dropped runs, so the callback may start a new drag.
    label_ = nullptr;
    window_ = nullptr;
    if (dropped && label) dropped(target, label);
}

} // namespace tw
