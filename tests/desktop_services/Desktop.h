// Helpers for the desktop service tests: the X tools that look at and drive
// the desktop from outside, and a second program to act as another
// application.
#pragma once

#include "platform/Platform.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tw::desktop {

// Runs an X tool (xdotool, xprop, xwininfo) and returns its standard output;
// a tool that fails or hangs fails the current test.
QString Tool(const QString& program, const QStringList& args);
QString Xdotool(const QStringList& args);
// Runs the event loop until `done` holds or five seconds pass; true if it held.
bool WaitFor(const std::function<bool()>& done);
// A title no other window has.
QString UniqueTitle(const char* what);
// The atoms of _NET_WM_STATE on `window`, as xprop prints them.
QString WmState(WindowId window);
// Position and size of `window` on the screen, as xwininfo measures them.
QString Geometry(WindowId window);
// "IsViewable" or "IsUnMapped", as xwininfo reports the map state.
QString MapState(WindowId window);

// A tw_key_witness process: a window of another program that logs the keys
// it receives. Started in the constructor (ready when it returns), ended in
// the destructor.
class Witness {
  public:
    explicit Witness(const QString& title, const QStringList& options = {});
    ~Witness();
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;

    WindowId id() const { return id_; }
    const QString& title() const { return title_; }
    QStringList log() const;
    bool logged(const QString& line) const { return log().contains(line); }
    // Activates the window through the window manager, as a user would.
    void activate() const;
    void end();

  private:
    QString title_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    WindowId id_ = 0;
};

} // namespace tw::desktop
