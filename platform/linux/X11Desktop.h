// The X11 side of the desktop services: other programs' windows, the active
// window, the top-most band, the pointer and synthesised keys.
//
// Everything goes through Qt's own xcb connection, so requests made here are
// ordered with the ones Qt makes for the program's windows (a title just set
// with setWindowTitle is already on the server when findByTitle looks). When
// the program does not run on X11 (a Wayland session without XWayland, or a
// platform plugin other than xcb) the services say so once on standard error
// and do nothing.
#pragma once

#include "platform/Platform.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <cstdint>

class QEventLoop;
struct xcb_connection_t;

namespace tw {

namespace x11 {

// Qt's xcb connection; nullptr, with a single note on standard error, when the
// program does not run on X11.
xcb_connection_t* Connection();
// The root window of the program's screen (0 without X11).
uint32_t Root();
// The atom of `name`, interned once and cached.
uint32_t Atom(const char* name);
// Writes `line` to standard error, prefixed with the program's name, once
// for each distinct `flag`.
void SayOnce(bool& flag, const QByteArray& line);
// The X keysym of a Windows virtual-key code for a function key (112 = F1 to
// 135 = F24); 0 for any other code.
uint32_t FunctionKeysym(int keyCode);
// The first keycode that produces `keysym` on the current keyboard map; 0
// when none does.
uint8_t KeycodeOf(uint32_t keysym);

} // namespace x11

class LinuxWindows : public Windows, public QAbstractNativeEventFilter {
  public:
    LinuxWindows();

    WindowId findByTitle(const QString& title) override;
    void askToShowNormal(WindowId window) override;
    WindowId foreground() override;
    // Waits, running the event loop but holding back user input, until the
    // window manager names `w` active or 300 ms have passed.
    void setForeground(QWidget* w) override;
    void setTopmost(QWidget* w, bool on) override;
    WindowId idOf(QWidget* w) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    // Owns the queued calls of showRequested; they die with it.
    QObject context_;
    // Set while setForeground waits; quit when the active window changes.
    QEventLoop* waiting_ = nullptr;
};

class LinuxPointer : public Pointer {
  public:
    QPoint pos() override;
    void setPos(const QPoint& p) override;
};

// Presses and releases keys through the XTEST extension: the server handles
// them as if typed, so they reach passive grabs (the program's own key watch
// included) and the focused window.
class LinuxKeySender : public KeySender {
  public:
    void sendFunctionKey(int keyCode) override;
};

} // namespace tw
