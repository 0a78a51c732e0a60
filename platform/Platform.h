// The desktop services the program uses, each behind a small interface.
//
// Rules and forms never talk to the desktop directly: they go through the
// services installed here. The Linux implementations live in platform/linux,
// the test implementations in platform/test.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class QDialog;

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
    virtual QString windowsFolder() const = 0;
    // A shell folder by id (only 26, the user's application data, is used):
    // the path without a trailing "/", or "<bad>" when it cannot be named.
    virtual QString specialFolder(int id) const = 0;
    // The folder that holds the users' home folders, ending in "/"; the
    // private data goes below it when specialFolder cannot name one.
    virtual QString homesFolder() const = 0;
    // Login name of the effective user; empty when unknown.
    virtual QString userName() const = 0;
    virtual OsVersion osVersion() const = 0;
    // True when the user may write to the system configuration folder. Must
    // not create, change or delete anything to find out.
    virtual bool mayWriteSystemFolder() const = 0;
    // Makes an existing file writable by its owner; failures are ignored.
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

struct Services {
    Environment* env = nullptr;
    Dialogs* dialogs = nullptr;
    Screen* screen = nullptr;
    Clock* clock = nullptr;
    Lifecycle* life = nullptr;
    KeyboardHook* hook = nullptr;
};

// The services in use; installed once by the program's entry point or a test.
Services& services();
void installServices(const Services& s);

// Ends the program through the Lifecycle service.
[[noreturn]] void EndProgram(int code);

} // namespace tw
