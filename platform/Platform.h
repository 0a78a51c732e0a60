// The desktop services the program uses, each behind a small interface.
//
// Rules and forms never talk to the desktop directly: they go through the
// services installed here. The Linux implementations live in platform/linux,
// the test implementations in platform/test.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace tw {

struct OsVersion {
    int major = 0;
    int minor = 0;
};

// Who runs the program, where it lives and what it may touch.
class Environment {
  public:
    virtual ~Environment() = default;
    // Folder of the executable, with or without a trailing "/".
    virtual QString programFolder() const = 0;
    // The system configuration folder, with or without a trailing "/".
    virtual QString systemConfigFolder() const = 0;
    // The data folder shared by the administrators of an installed program
    // (a folder under /var/lib that the package makes); empty when the
    // program runs from where it was built and keeps it beside itself.
    virtual QString sharedDataFolder() const = 0;
    // The folder of the launcher lnch2: beside the program, or where the
    // package installs helper programs.
    virtual QString launcherFolder() const = 0;
    // The user's application-data folder (made, private to the user, when
    // missing): the path without a trailing "/", or "<bad>" when it cannot
    // be named.
    virtual QString userAppDataFolder() const = 0;
    // The folder that holds the users' home folders, ending in "/"; the
    // private data goes below it when userAppDataFolder cannot name one.
    virtual QString homesFolder() const = 0;
    // Login name of the effective user; empty when unknown.
    virtual QString userName() const = 0;
    virtual OsVersion osVersion() const = 0;
    // True when the user may write to the system configuration folder, or,
    // for an installed program, to the shared data folder: the user is one of
    // the administrators. Must not create, change or delete anything to find
    // out.
    virtual bool mayWriteSystemFolder() const = 0;
    // Makes an existing file of the user's writable by its owner (never a
    // link's target, never another user's file); failures are ignored.
    virtual void setNormalAttributes(const QString& path) const = 0;
};

enum class MessageIcon { None, Information, Exclamation, Critical };

// Every message box and modal form of the program goes through here, so a
// test can answer them instead of a human.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A message box with one OK button; returns when it is closed.
    virtual void message(const QString& text, const QString& title, MessageIcon icon) = 0;
    // Runs a modal form; returns its QDialog result code.
    virtual int runModal(QDialog& form) = 0;
    // Pops up a menu of `items` at the pointer; returns the index of the item
    // chosen, or -1 when the menu was closed without a choice. `enabled` holds
    // one flag an item (an item without one is enabled): a disabled item is
    // shown greyed and cannot be chosen.
    virtual int popupMenu(const QStringList& items, const QList<bool>& enabled = {}) = 0;
};

// Screen size and the twip scale.
class Screen {
  public:
    virtual ~Screen() = default;
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;
    virtual int widthTwips() const = 0;
    virtual int heightTwips() const = 0;
    // Height of a window caption with its borders, in whole twips.
    virtual int captionHeightTwips() const = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds from a monotonic clock.
    virtual qint64 tickMs() const = 0;
};

// Ends the process at once, running no further handlers and saving nothing.
class Lifecycle {
  public:
    virtual ~Lifecycle() = default;
    [[noreturn]] virtual void endProgram(int code) = 0;
};

// A system-wide watch on one key. Mode 0 watches nothing, mode 2 watches the
// configured key. The events carry a discard flag: set, the key never reaches
// the application that has the focus.
class KeyboardHook {
  public:
    virtual ~KeyboardHook() = default;
    virtual void setMode(int16_t mode) = 0;
    virtual void clearKey(int32_t keyCode) = 0;
    virtual void setKey(int32_t keyCode) = 0;

    std::function<void(bool& discard)> keyDownHook;
    std::function<void(bool& discard)> keyUpHook;
};

// An X window id (0 for none).
using WindowId = quint64;

// Top-level windows of the desktop, this program's and others'.
class Windows {
  public:
    virtual ~Windows() = default;
    // The first top-level window, mapped or not, of any program, whose title
    // is exactly `title`; 0 when there is none.
    virtual WindowId findByTitle(const QString& title) = 0;
    // Asks another copy of the program, owner of `window`, to show its main
    // window in the normal state and bring it to the front.
    virtual void askToShowNormal(WindowId window) = 0;
    // Called when another copy asks this one to show itself.
    std::function<void()> showRequested;
    // The active window of the desktop; 0 when unknown.
    virtual WindowId foreground() = 0;
    // Asks for `w` to become the active window; returns once the desktop has
    // answered (or after a short wait when it does not).
    virtual void setForeground(QWidget* w) = 0;
    // Puts `w` into the band of top-most windows or takes it out, keeping its
    // place and size and without activating it.
    virtual void setTopmost(QWidget* w, bool on) = 0;
    virtual WindowId idOf(QWidget* w) = 0;
};

// The mouse pointer, in pixels of the screen.
class Pointer {
  public:
    virtual ~Pointer() = default;
    virtual QPoint pos() = 0;
    virtual void setPos(const QPoint& p) = 0;
};

// Synthesised key presses.
class KeySender {
  public:
    virtual ~KeySender() = default;
    // Presses and releases a function key given by its key code (F2 = 113
    // to F12 = 123), without waiting for it to arrive.
    virtual void sendFunctionKey(int keyCode) = 0;
};

// The icon in the notification area. Mouse releases on it arrive as codes:
// 514 for the left button, 517 for the right.
class TrayIcon {
  public:
    virtual ~TrayIcon() = default;
    virtual void add(const QIcon& icon, const QString& tip) = 0;
    virtual void remove() = 0;
    virtual bool isShown() const = 0;
    // Changes the tooltip of the icon, shown or not.
    virtual void setToolTip(const QString& tip) = 0;
    // A passing notification by the icon (a balloon, or the desktop's
    // notifications), for a failure that needs no answer; never a modal box.
    virtual void showMessage(const QString& title, const QString& text) = 0;
    std::function<void(int code)> event;
};

// The alert sound of refusals and failures; plays without waiting and never
// reports a failure.
class Sound {
  public:
    virtual ~Sound() = default;
    virtual void playAlert() = 0;
};

// One serial port at a time, at 9600 baud, 8 data bits, no parity, 1 stop bit
// and no flow control, as a Hayes modem on COM 1 to COM 16 expects. The port
// is open only between open() and close(); every operation on a closed port
// does nothing and answers "nothing".
class SerialPort {
  public:
    enum class OpenResult {
        Ok,
        // The port is already open, in this program or another, or locked by
        // another program.
        Engaged,
        // Any other failure: no such port, no device, no permission.
        Failed,
    };

    virtual ~SerialPort() = default;
    // The per-user data folder, whose "ports" folder may name the device of
    // COM n by a link "comN"; set once the folder is known.
    virtual void setPrivateDataFolder(const QString& folder) = 0;
    // Chooses COM `number` (1 to 16) for the next open.
    virtual void selectPort(int number) = 0;
    // The device that COM `number` means on this machine ("/dev/ttyACM0"),
    // for the user to see; empty when there is none.
    virtual QString describePort(int number) const = 0;
    virtual OpenResult open() = 0;
    virtual bool isOpen() const = 0;
    // Closes the port; bytes written before still go out.
    virtual void close() = 0;
    // Discards every byte that has come in and not been read.
    virtual void clearInput() = 0;
    virtual qint64 bytesWaiting() const = 0;
    // Everything that has come in and not been read, at once.
    virtual QByteArray readAll() = 0;
    // Hands the bytes to the port; false when they could not all go out.
    virtual bool write(const QByteArray& bytes) = 0;
    // Waits until input is waiting, the port vanishes or `ms` milliseconds
    // have passed, letting window events run meanwhile; true when input is
    // waiting. Returns at once when input is already waiting.
    virtual bool waitForInput(int ms) = 0;
    // True when the open port went away (a USB modem pulled out, the device
    // failing); the port has then been closed. Cleared by the next open.
    virtual bool vanished() const = 0;

    // Called from the event loop when the open port goes away, once it has
    // been closed; whoever waits on something else (a dialling window) learns
    // of it at once.
    std::function<void()> vanishedHook;
};

// Starting other programs.
class Processes {
  public:
    virtual ~Processes() = default;
    // Starts `program` (a path, or a name looked up on PATH) with `args`, each
    // handed over as one argument and never through a shell, and returns at
    // once without waiting for it; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& args) = 0;
};

// The default printer, one job at a time. Places and sizes are in twips of
// the page as it lies in the job's orientation, measured from its top-left
// corner; text is measured with the printer's own font metrics.
class Printer {
  public:
    enum class Orientation { Portrait = 1, Landscape = 2 };
    enum class Start {
        Begun,
        // There is no default printer, or its page cannot be had: nothing begun.
        NoPrinter,
        // The printer is there but the job could not be begun (failureReason).
        Failed,
    };

    virtual ~Printer() = default;
    // Begins a job on the default printer; on any other answer than Begun
    // nothing is left to end.
    virtual Start begin(Orientation orientation) = 0;
    // The font of the text that follows: a family the printer does not have
    // is replaced by a sans serif of the same size.
    virtual void setFont(const QString& family, int points) = 0;
    virtual double pageWidth() const = 0;
    virtual double pageHeight() const = 0;
    virtual double textWidth(QStringView text) = 0;
    // The distance from one line of text to the next.
    virtual double lineHeight() = 0;
    // Draws text on one line, the top of the line at (x, y).
    virtual void drawText(double x, double y, const QString& text) = 0;
    // Begins the next page; false when the printer failed (failureReason):
    // the job must then be ended with abort().
    virtual bool newPage() = 0;
    // Ends the job and hands it to the printer; false when it could not be
    // handed over (failureReason). The job is over either way.
    virtual bool end() = 0;
    // Ends a job that failed: nothing of it reaches the printer.
    virtual void abort() = 0;
    // Why the last begin, newPage or end failed, in a sentence.
    virtual QString failureReason() const = 0;
};

// The desktop's other handler of tel: links (a softphone, a phone-link app),
// for when no modem can dial.
class TelHandler {
  public:
    virtual ~TelHandler() = default;
    // True when the desktop hands tel: links to a program other than this one.
    // Window events go on while the desktop is asked.
    virtual bool available() = 0;
    // Hands the link over and returns at once; false when it could not.
    virtual bool open(const QString& telLink) = 0;
};

// The desktop's store of secrets (the Secret Service on Linux), where the
// password of the sync server is kept: never in a file, a message or a
// command line. Each secret is filed under an account (KeyringAccount) in the
// program's own service. The calls wait for the store's answer, a few seconds
// at most, and work before the event loop runs and on a worker thread.
class Keyring {
  public:
    virtual ~Keyring() = default;
    // Files `secret` under `account`, replacing what was there; false with
    // the reason in *error when the store refused or did not answer.
    virtual bool store(const QString& account, const QString& secret, QString* error) = 0;
    // The secret filed under `account`. Nothing, with *error empty, when
    // there is none; nothing with the reason in *error when the store could
    // not be asked.
    virtual std::optional<QString> read(const QString& account, QString* error) = 0;
    // Forgets the secret of `account`; true also when there was none.
    virtual bool remove(const QString& account, QString* error) = 0;
};

// The account a server's password is filed under: "<user>@<host>", with
// ":<port>" after the host when the address names a port.
QString KeyringAccount(const QString& user, const QString& serverUrl);

struct Services {
    Environment* env = nullptr;
    Dialogs* dialogs = nullptr;
    Screen* screen = nullptr;
    Clock* clock = nullptr;
    Lifecycle* life = nullptr;
    KeyboardHook* hook = nullptr;
    Windows* windows = nullptr;
    Pointer* pointer = nullptr;
    KeySender* keys = nullptr;
    TrayIcon* tray = nullptr;
    Sound* sound = nullptr;
    SerialPort* serial = nullptr;
    Processes* processes = nullptr;
    Printer* printer = nullptr;
    TelHandler* tel = nullptr;
    Keyring* keyring = nullptr;
};

// The services in use; installed once by the program's entry point or a test.
Services& services();
void installServices(const Services& s);

// Makes a regular file that the user owns writable by its owner; a link, a
// file of another user or one that cannot be opened is left as it is.
void MakeOwnFileWritable(const QString& path);

// Plays the alert sound through the Sound service, when there is one.
void PlayAlertSound();

// Ends the program through the Lifecycle service.
[[noreturn]] void EndProgram(int code);

} // namespace tw
