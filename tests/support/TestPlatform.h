// Test forms of the desktop services: every answer is set by the test, every
// request is recorded, and nothing waits for a human.
#pragma once

#include "platform/Platform.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace tw {

// Thrown where the program would end; the test catches it.
struct ProgramEnded : std::runtime_error {
    explicit ProgramEnded(int c) : std::runtime_error("program ended"), code(c) {}
    int code;
};

class TestEnvironment : public Environment {
  public:
    QString program = QStringLiteral("/tmp/");
    QString windows = QStringLiteral("/etc/");
    QString shared;
    QString launcher;
    QString appData = QStringLiteral("<bad>");
    QString homes = QStringLiteral("/nonexistent/");
    QString user;
    OsVersion version{5, 1};
    bool admin = false;

    QString programFolder() const override { return program; }
    QString systemConfigFolder() const override { return windows; }
    QString sharedDataFolder() const override { return shared; }
    QString launcherFolder() const override { return launcher.isEmpty() ? program : launcher; }
    QString userAppDataFolder() const override { return appData; }
    QString homesFolder() const override { return homes; }
    QString userName() const override { return user; }
    OsVersion osVersion() const override { return version; }
    bool mayWriteSystemFolder() const override { return admin; }
    void setNormalAttributes(const QString& path) const override;
};

struct ShownMessage {
    QString text;
    QString title;
    MessageIcon icon;
};

class TestDialogs : public Dialogs {
  public:
    std::vector<ShownMessage> messages;
    // Each modal form takes the next script, which may work the form and
    // returns the result code. A form with no script left is not shown and
    // counts as closed (0).
    std::deque<std::function<int(QDialog&)>> scripts;
    QStringList unanswered;

    // Answers of popupMenu, in order; -1 (closed) when none is left. A
    // disabled item cannot be chosen: choosing it closes the menu (-1).
    std::deque<int> menuChoices;
    std::vector<QStringList> menus;
    // The enabled flags of each menu, one an item.
    std::vector<QList<bool>> menuEnabled;

    void message(const QString& text, const QString& title, MessageIcon icon) override {
        messages.push_back({text, title, icon});
    }
    int runModal(QDialog& form) override;
    int popupMenu(const QStringList& items, const QList<bool>& enabled = {}) override {
        menus.push_back(items);
        QList<bool> flags;
        for (qsizetype i = 0; i < items.size(); ++i) flags << enabled.value(i, true);
        menuEnabled.push_back(flags);
        if (menuChoices.empty()) return -1;
        int c = menuChoices.front();
        menuChoices.pop_front();
        return flags.value(c, false) ? c : -1;
    }
};

class TestScreen : public Screen {
  public:
    double tppX = 15, tppY = 15;
    int width = 15360, height = 11520;
    int caption = 345;

    double twipsPerPixelX() const override { return tppX; }
    double twipsPerPixelY() const override { return tppY; }
    int widthTwips() const override { return width; }
    int heightTwips() const override { return height; }
    int captionHeightTwips() const override { return caption; }
};

class TestClock : public Clock {
  public:
    QDateTime when = QDateTime(QDate(2004, 2, 1), QTime(0, 5));
    qint64 ticks = 0;
    QDateTime now() const override { return when; }
    qint64 tickMs() const override { return ticks; }
};

class TestLifecycle : public Lifecycle {
  public:
    [[noreturn]] void endProgram(int code) override { throw ProgramEnded(code); }
};

class TestKeyboardHook : public KeyboardHook {
  public:
    // "mode 2", "clear 113", "key 116" in the order they came.
    QStringList ops;
    void setMode(int16_t mode) override { ops << QStringLiteral("mode %1").arg(mode); }
    void clearKey(int32_t code) override { ops << QStringLiteral("clear %1").arg(code); }
    void setKey(int32_t code) override { ops << QStringLiteral("key %1").arg(code); }
};

// A desktop of made-up windows: titles by id, a settable foreground, and a
// record of every request.
class TestWindows : public Windows {
  public:
    std::map<WindowId, QString> titles;
    WindowId active = 0;
    // Whether setForeground succeeds; when false the foreground stays.
    bool grantForeground = true;
    std::vector<WindowId> askedToShow;
    QStringList calls;

    WindowId findByTitle(const QString& title) override;
    void askToShowNormal(WindowId window) override { askedToShow.push_back(window); }
    WindowId foreground() override { return active; }
    void setForeground(QWidget* w) override;
    void setTopmost(QWidget* w, bool on) override;
    WindowId idOf(QWidget* w) override;
};

class TestPointer : public Pointer {
  public:
    QPoint at;
    QPoint pos() override { return at; }
    void setPos(const QPoint& p) override { at = p; }
};

class TestKeySender : public KeySender {
  public:
    std::vector<int> sent;
    void sendFunctionKey(int keyCode) override { sent.push_back(keyCode); }
};

class TestTrayIcon : public TrayIcon {
  public:
    bool shown = false;
    QString tip;
    QStringList calls;
    void add(const QIcon&, const QString& t) override {
        shown = true;
        tip = t;
        calls << QStringLiteral("add");
    }
    void remove() override {
        shown = false;
        calls << QStringLiteral("remove");
    }
    bool isShown() const override { return shown; }
    void setToolTip(const QString& t) override {
        tip = t;
        calls << QStringLiteral("tip");
    }
    // The notifications shown, "title: text".
    QStringList messages;
    void showMessage(const QString& title, const QString& text) override {
        messages << title + QStringLiteral(": ") + text;
    }
};

class TestSound : public Sound {
  public:
    int alerts = 0;
    void playAlert() override { ++alerts; }
};

// Made-up serial ports: what each COM number does is set by the test, and
// every byte written is recorded.
class TestSerialPort : public SerialPort {
  public:
    struct Port {
        OpenResult opens = OpenResult::Ok;
        // The answer to each write, in order: its pieces come in one per
        // waitForInput, as the bytes of a real modem do.
        std::deque<std::vector<QByteArray>> answers;
        // The port goes away at the first wait after this many writes; -1 never.
        int vanishAfterWrites = -1;
        // Everything written to the port, across opens.
        QByteArray written;
        int writes = 0;
    };
    // A number not listed here fails to open.
    std::map<int, Port> ports;
    QString privateFolder;
    // "select 3", "open 3", "clear", "close", in the order they came.
    QStringList calls;

    void setPrivateDataFolder(const QString& folder) override { privateFolder = folder; }
    void selectPort(int number) override;
    // What describePort answers, by number.
    std::map<int, QString> devices;
    QString describePort(int number) const override {
        auto it = devices.find(number);
        return it == devices.end() ? QString() : it->second;
    }
    OpenResult open() override;
    bool isOpen() const override { return open_ != 0; }
    void close() override;
    void clearInput() override;
    qint64 bytesWaiting() const override { return input_.size(); }
    QByteArray readAll() override;
    bool write(const QByteArray& bytes) override;
    bool waitForInput(int ms) override;
    bool vanished() const override { return vanished_; }

    // The open port goes away now, as a USB modem pulled out: it is closed,
    // vanished() holds and the hook is called.
    void vanishNow();

  private:
    int selected_ = 1;
    int open_ = 0;
    bool vanished_ = false;
    QByteArray input_;
    std::deque<QByteArray> pending_;
};

struct StartedProcess {
    QString program;
    QStringList args;
};

class TestProcesses : public Processes {
  public:
    // Whether starting succeeds.
    bool starts = true;
    std::vector<StartedProcess> started;
    bool startDetached(const QString& program, const QStringList& args) override {
        started.push_back({program, args});
        return starts;
    }
};

// A made-up default printer: fixed page and text measures, failures set by
// the test, and every request recorded.
class TestPrinter : public Printer {
  public:
    // Whether there is a default printer.
    bool present = true;
    // The page in portrait (A4, in twips); a landscape job turns it.
    double portraitWidth = 11906, portraitHeight = 16838;
    // Every character measures this much; lines are this far apart.
    double charWidth = 100, line = 280;
    // Failures: of the start (with this reason), of the n-th new page of a
    // job (1 for the first), of the hand-over at the end.
    QString failBegin;
    int failAtPage = 0;
    bool failAtEnd = false;
    QString reason = QStringLiteral("The printer is out of paper.");
    // "begin portrait", "font MM Sans Serif 12", "text 1000 1280 the line",
    // "page", "end", "abort", in the order they came.
    QStringList calls;

    Start begin(Orientation orientation) override;
    void setFont(const QString& family, int points) override;
    double pageWidth() const override { return landscape_ ? portraitHeight : portraitWidth; }
    double pageHeight() const override { return landscape_ ? portraitWidth : portraitHeight; }
    double textWidth(QStringView text) override { return charWidth * double(text.size()); }
    double lineHeight() override { return line; }
    void drawText(double x, double y, const QString& text) override;
    bool newPage() override;
    bool end() override;
    void abort() override;
    QString failureReason() const override { return reason; }
    // The texts drawn, one entry a line.
    QStringList lines() const;

  private:
    bool landscape_ = false;
    int newPages_ = 0;
};

class TestTelHandler : public TelHandler {
  public:
    bool present = false;
    QStringList opened;
    bool available() override { return present; }
    bool open(const QString& telLink) override {
        opened << telLink;
        return true;
    }
};

// The keyring as a map, every call recorded ("store anna@host", "read ...",
// "remove ..."). `failing` makes every call fail with that reason.
class TestKeyring : public Keyring {
  public:
    std::map<QString, QString> secrets;
    QStringList calls;
    QString failing;

    bool store(const QString& account, const QString& secret, QString* error) override;
    std::optional<QString> read(const QString& account, QString* error) override;
    bool remove(const QString& account, QString* error) override;
};

// All test services, installed for the lifetime of the object.
class TestPlatform {
  public:
    TestPlatform();
    ~TestPlatform();

    TestEnvironment env;
    TestDialogs dialogs;
    TestScreen screen;
    TestClock clock;
    TestLifecycle life;
    TestKeyboardHook hook;
    TestWindows windows;
    TestPointer pointer;
    TestKeySender keys;
    TestTrayIcon tray;
    TestSound sound;
    TestSerialPort serial;
    TestProcesses processes;
    TestPrinter printer;
    TestTelHandler tel;
    TestKeyring keyring;
};

} // namespace tw
