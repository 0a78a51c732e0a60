// The main window's life in the background: the clock caption and its
// once-a-second work, the activation key, the tray icon's clicks and the
// screen-edge button. It owns their timers ("Timer1" the clock, "TimerHook",
// "TimerEdge", "TimerEdgeOff") and the edge button; it minimises and restores
// the window through the window's own calls.
#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QRect>
#include <QString>

class QTimer;

namespace tw {

class EdgeForm;
class Edit;

class Activation : public QObject {
    Q_OBJECT
  public:
    // Takes the key watch, the tray icon and the requests of other copies.
    explicit Activation(Edit& window);
    ~Activation() override;

    // The clock ticks from here on.
    void startClock();
    // Holds the clock while a message is up (true) and lets it go on after
    // (false), when it ticked before.
    void holdClock(bool held);

    void Timer1_Timer();
    void TimerHook_Timer();
    void TimerEdge_Timer();
    void TimerEdgeOff_Timer();
    void Hook_KeyDownHook(bool& discard);
    void Hook_KeyUpHook(bool& discard);
    // The tray icon's mouse events (514 left release, 517 right release).
    void Form_MouseMove(int trayCode);
    void mnuClose_Click();
    void mnuCloseMenu_Click() {}
    void WinBtn_MouseUp();
    // Another copy asked this one to come forward.
    void ShowRequested();
    // True when id is one of the program's own windows.
    bool IsProgramWindow(WindowId id) const;

    EdgeForm* edgeForm() const { return edge_; }
    // What the activation key compares the foreground with.
    WindowId lastForeground() const { return lastForeground_; }
    void setLastForeground(WindowId id) { lastForeground_ = id; }
    WindowId clickForeground() const { return clickForeground_; }
    int activationRetries() const { return activationRetries_; }
    bool exitRequested() const { return exitRequested_; }

  private:
    void unloadEdgeForm();

    Edit& window_;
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
    EdgeForm* edge_ = nullptr;
    QRect edgeTwips_;
};

} // namespace tw
