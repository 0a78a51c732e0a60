// The manual drag of a label: once a form decides that a held button has
// moved far enough, the label captures the mouse, an outline of it follows
// the pointer within its window, and the release delivers a drop to the
// control under the pointer.
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QFrame;
class QWidget;

namespace tw {

// A small event filter that hands every event to a function.
class EventTap : public QObject {
  public:
    explicit EventTap(std::function<bool(QObject*, QEvent*)> fn, QObject* parent = nullptr)
        : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* o, QEvent* e) override { return fn_(o, e); }

  private:
    std::function<bool(QObject*, QEvent*)> fn_;
};

class ManualDrag : public QObject {
  public:
    explicit ManualDrag(QObject* parent = nullptr) : QObject(parent) {}
    ~ManualDrag() override;

    // Begins dragging label; pointer is where the pointer is, in the
    // coordinates of label's window. The mouse events of that window go to the
    // drag until a button is released; none of them reaches a control.
    void start(QWidget* label, QPoint pointer);
    bool active() const { return label_ != nullptr; }
    // The outline that follows the pointer (while a drag is on).
    QFrame* outline() const { return outline_; }

    // Called at the release with the control under the pointer (or nullptr
    // when none is) and the dragged label.
    std::function<void(QWidget* target, QWidget* label)> dropped;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void finish(QPoint pointer);

    QWidget* label_ = nullptr;
    QWidget* window_ = nullptr;
    QFrame* outline_ = nullptr;
    QPoint offset_;
};

} // namespace tw
