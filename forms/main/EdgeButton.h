// The small "Dialer" button that comes up at a screen edge.
#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace tw {

class EdgeButton : public QWidget {
    Q_OBJECT
  public:
    EdgeButton();
    ~EdgeButton() override;

    QPushButton* dialerButton = nullptr;
    // Raised on a mouse release on the button (any button).
    std::function<void()> winBtnMouseUp;
    // Raised when the form goes away.
    std::function<void()> unloaded;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace tw
