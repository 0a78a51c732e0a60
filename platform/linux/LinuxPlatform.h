// The desktop services on Linux (X11, or XWayland under a Wayland session).
#pragma once

#include "platform/Platform.h"
#include "platform/linux/LinuxKeyring.h"
#include "platform/linux/LinuxSerial.h"
#include "platform/linux/LinuxSound.h"
#include "platform/linux/LinuxTrayIcon.h"
#include "platform/linux/PrintModule.h"
#include "platform/linux/X11Desktop.h"

#include <memory>

namespace tw {

class LinuxEnvironment : public Environment {
  public:
    QString programFolder() const override;
    QString systemConfigFolder() const override;
    QString sharedDataFolder() const override;
    QString launcherFolder() const override;
    QString userAppDataFolder() const override;
    QString homesFolder() const override;
    QString userName() const override;
    OsVersion osVersion() const override;
    bool mayWriteSystemFolder() const override;
    void setNormalAttributes(const QString& path) const override;
};

class LinuxDialogs : public Dialogs {
  public:
    void message(const QString& text, const QString& title, MessageIcon icon) override;
    int runModal(QDialog& form) override;
    int popupMenu(const QStringList& items, const QList<bool>& enabled = {}) override;
};

class LinuxScreen : public Screen {
  public:
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    int widthTwips() const override;
    int heightTwips() const override;
    int captionHeightTwips() const override;
};

class LinuxClock : public Clock {
  public:
    QDateTime now() const override;
    qint64 tickMs() const override;
};

class LinuxLifecycle : public Lifecycle {
  public:
    [[noreturn]] void endProgram(int code) override;
};

// The messages of a run from the command line: on standard error, one line
// each, as no window is opened.
class ConsoleDialogs : public Dialogs {
  public:
    void message(const QString& text, const QString& title, MessageIcon icon) override;
    int runModal(QDialog& form) override;
    int popupMenu(const QStringList& items, const QList<bool>& enabled = {}) override;
};

// Starts programs with QProcess, never through a shell.
class LinuxProcesses : public Processes {
  public:
    bool startDetached(const QString& program, const QStringList& args) override;
};

inline constexpr int kTelQueryMs = 3000;

// The desktop's default handler of x-scheme-handler/tel, as xdg-mime names it.
class LinuxTelHandler : public TelHandler {
  public:
    // Asks xdg-mime, letting window events run while it answers; one that
    // takes longer than kTelQueryMs counts as no handler.
    bool available() override;
    bool open(const QString& telLink) override;
};

// Holds the Linux services for the length of the run and installs them.
class LinuxPlatform {
  public:
    LinuxPlatform();
    ~LinuxPlatform();

  private:
    LinuxEnvironment env_;
    LinuxDialogs dialogs_;
    LinuxScreen screen_;
    LinuxClock clock_;
    LinuxLifecycle life_;
    std::unique_ptr<KeyboardHook> hook_;
    LinuxWindows windows_;
    LinuxPointer pointer_;
    LinuxKeySender keys_;
    LinuxTrayIcon tray_;
    LinuxSound sound_;
    LinuxSerial serial_;
    LinuxProcesses processes_;
    ModulePrinter printer_;
    LinuxTelHandler tel_;
    LinuxKeyring keyring_;
};

// The services of a run from the command line, which needs no window system:
// the environment, messages on standard error, the clock, the lifecycle and
// the keyring.
// A QCoreApplication must exist while they are in use.
class LinuxConsolePlatform {
  public:
    LinuxConsolePlatform();
    ~LinuxConsolePlatform();

  private:
    LinuxEnvironment env_;
    ConsoleDialogs dialogs_;
    LinuxClock clock_;
    LinuxLifecycle life_;
    LinuxKeyring keyring_;
};

// The key watch on the X server; see LinuxKeyboardHook.cpp.
std::unique_ptr<KeyboardHook> MakeLinuxKeyboardHook();

} // namespace tw
