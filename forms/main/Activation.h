// The main window's life in the background: the clock caption and its
// once-a-second work, the activation key, the tray icon's clicks and the
// screen-edge button. It owns their timers ("Timer1" the clock, "activationTimer",
// "edgeWatchTimer", "edgeButtonTimer") and the edge button; it minimises and restores
// the window through the window's own calls.
#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QRect>
#include <QString>

class QTimer;

namespace tw {

class EdgeButton;
class MainWindow;

class Activation : public QObject {
    Q_OBJECT
  public:
    // Takes the key watch, the tray icon and the requests of other copies.
    explicit Activation(MainWindow& window);
    ~Activation() override;

    // The clock ticks from here on.
    void startClock();
    // Holds the clock while a message is up (true) and lets it go on after
    // (false), when it ticked before.
    void holdClock(bool held);

    void clockTick();
    void activationTick();
    void edgeWatchTick();
    void edgeButtonWatchTick();
    void activationKeyPressed(bool& discard);
    void activationKeyReleased(bool& discard);
    // The tray icon's mouse events (514 left release, 517 right release).
    void trayIconEvent(int trayCode);
    void closeFromTray();
    void cancelTrayMenu() {}
    void edgeButtonClicked();
    // Another copy asked this one to come forward.
    void ShowRequested();
    // True when id is one of the program's own windows.
    bool IsProgramWindow(WindowId id) const;

    EdgeButton* edgeForm() const { return edge_; }
    // What the activation key compares the foreground with.
    WindowId lastForeground() const { return lastForeground_; }
    void setLastForeground(WindowId id) { lastForeground_ = id; }
    WindowId clickForeground() const { return clickForeground_; }
    int activationRetries() const { return activationRetries_; }
    bool exitRequested() const { return exitRequested_; }

  private:
    void unloadEdgeForm();

    MainWindow& window_;
    QTimer* clock_;
    QTimer* hookTimer_;
    QTimer* edgeTimer_;
    QTimer* edgeOffTimer_;
    bool clockWasTicking_ = false;

    int clockTicks_ = 0;
    QString lastClockText_;
    bool exitRequested_ = false;
    WindowId lastForeground_ = 0;
    WindowId clickForeground_ = 0;
    int activationRetries_ = 0;
    EdgeButton* edge_ = nullptr;
    QRect edgeTwips_;
};

} // namespace tw
