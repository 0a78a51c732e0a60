// The dialling window: "Dialing....." and the number, shown
// modally while the user lifts the handset. It closes by itself after 15
// seconds, or at once from its close box; the interface sleeps meanwhile.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

namespace tw {

// How long the dialling window stays open unless the user closes it.
inline constexpr int kDialingWindowMs = 15000;

class DiallingWindow : public QDialog {
    Q_OBJECT
  public:
    // The window for dialling `number`; `closeAfterMs` is the time it stays
    // open once shown.
    explicit DiallingWindow(const QString& number, QWidget* parent = nullptr,
                            int closeAfterMs = kDialingWindowMs);

    // Icon, caption, CloseRequested cleared, centred on the screen, the label
    // with the number.
    void prepare();

    QLabel* Label1 = nullptr;
    QWidget* holdfocus = nullptr;
    // Runs from the moment the window shows; closes it when it runs out.
    QTimer* closeTimer = nullptr;
    // Set when the user closed the window (close box, window menu).
    bool closeRequested = false;

  protected:
    void showEvent(QShowEvent* e) override;
    // Only the user's close comes here: the program closes the window with
    // done(), which leaves CloseRequested alone.
    void closeEvent(QCloseEvent* e) override;
    // Escape does not close the window (the dialling window has no Cancel).
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QString number_;
};

} // namespace tw
