/*
 * Implements the test services: each one records requests in its public fields and answers from
 * values the test has set. Dialogs run scripts inside the form's real modal loop, and windows mix
 * real top-level widgets with made-up titles. The serial port hands back each write's queued
 * answer one piece per wait. TestPlatform installs every service when it is constructed and
 * installs an empty set when it is destroyed, so its lifetime bounds the test's use of them.
 */
#include "support/TestPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <sys/stat.h>

namespace tw {

void TestEnvironment::setNormalAttributes(const QString& path) const {
    MakeOwnFileWritable(path);
}

int TestDialogs::runModal(QDialog& form) {
    // With no script the form is never shown; its object name records the unanswered form.
    if (scripts.empty()) {
        unanswered << form.objectName();
        return 0;
    }
    auto script = std::move(scripts.front());
    scripts.pop_front();
    // The script runs inside the form's own modal loop, as a user would.
    int result = 0;
    // The form is the timer's context, so the script runs only after exec has started the form's
    // loop; result is captured by reference and stays valid because exec returns only after the
    // script has run.
    QTimer::singleShot(0, &form, [&form, &result, script] {
        result = script(form);
        // Closes the form with the script's result if the script left it open.
        if (form.isVisible()) form.done(result);
    });
    const int code = form.exec();
    // A script that returns 0 after closing the form itself leaves exec's code as the answer.
    return result != 0 ? result : code;
}

WindowId TestWindows::findByTitle(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->testAttribute(Qt::WA_WState_Created)) return idOf(w);
    for (const auto& [id, t] : titles)
        if (t == title) return id;
    return 0;
}

void TestWindows::setForeground(QWidget* w) {
    calls << QStringLiteral("foreground");
    // The request is recorded even when it is refused.
    if (grantForeground) active = idOf(w);
}

void TestWindows::setTopmost(QWidget*, bool on) {
    calls << (on ? QStringLiteral("topmost") : QStringLiteral("not topmost"));
}

WindowId TestWindows::idOf(QWidget* w) {
    // Made-up ids for the program's own windows, apart from the titles' ids.
    return w ? 0x100000 + reinterpret_cast<quintptr>(w) % 0xFFFFF : 0;
}

void TestSerialPort::selectPort(int number) {
    selected_ = number;
    calls << QStringLiteral("select %1").arg(number);
}

SerialPort::OpenResult TestSerialPort::open() {
    calls << QStringLiteral("open %1").arg(selected_);
    // While any port is open, every open reports Engaged, whatever number is selected.
    if (open_ != 0) return OpenResult::Engaged;
    const auto it = ports.find(selected_);
    if (it == ports.end()) return OpenResult::Failed;
    // Only a successful open changes state, and it clears input left from an earlier open; the
    // writes count carries across opens.
    if (it->second.opens == OpenResult::Ok) {
        open_ = selected_;
        vanished_ = false;
        input_.clear();
        pending_.clear();
    }
    return it->second.opens;
}

void TestSerialPort::close() {
    calls << QStringLiteral("close");
    open_ = 0;
    input_.clear();
    pending_.clear();
}

void TestSerialPort::clearInput() {
    calls << QStringLiteral("clear");
    input_.clear();
}

QByteArray TestSerialPort::readAll() {
    QByteArray all;
    // Swapping leaves input_ empty, so each byte is read only once.
    all.swap(input_);
    return all;
}

bool TestSerialPort::write(const QByteArray& bytes) {
    if (open_ == 0) return false;
    Port& p = ports[open_];
    p.written += bytes;
    ++p.writes;
    if (!p.answers.empty()) {
        // Each write uses one answer, and writes beyond the queued answers get no reply. Example:
        // answers {{"O", "K\r\n"}} queues two pieces, which the next two waits deliver.
        for (const QByteArray& piece : p.answers.front()) pending_.push_back(piece);
        p.answers.pop_front();
    }
    return true;
}

// The timeout is ignored; nothing actually waits.
bool TestSerialPort::waitForInput(int) {
    if (open_ == 0) return false;
    const Port& p = ports[open_];
    // Checked before any delivery, so once the write count is reached the next wait makes the port
    // vanish instead of returning pending bytes.
    if (p.vanishAfterWrites >= 0 && p.writes >= p.vanishAfterWrites) {
        vanishNow();
        return false;
    }
    // A new piece comes in only after earlier input has been read, so unread bytes hold back the
    // rest.
    if (input_.isEmpty() && !pending_.empty()) {
        input_ += pending_.front();
        pending_.pop_front();
    }
    return !input_.isEmpty();
}

Printer::Start TestPrinter::begin(Orientation orientation) {
    // A missing printer is reported before failBegin is checked.
    if (!present) return Start::NoPrinter;
    if (!failBegin.isEmpty()) {
        reason = failBegin;
        return Start::Failed;
    }
    landscape_ = orientation == Orientation::Landscape;
    newPages_ = 0;
    calls << (landscape_ ? QStringLiteral("begin landscape") : QStringLiteral("begin portrait"));
    return Start::Begun;
}

void TestPrinter::setFont(const QString& family, int points) {
    calls << QStringLiteral("font %1 %2").arg(family).arg(points);
}

void TestPrinter::drawText(double x, double y, const QString& text) {
    calls << QStringLiteral("text %1 %2 %3").arg(x).arg(y).arg(text);
}

bool TestPrinter::newPage() {
    calls << QStringLiteral("page");
    // Counts from 1 in each job, so failAtPage 0 never matches. Example: with failAtPage 2 the
    // first call succeeds and the second fails.
    return ++newPages_ != failAtPage;
}

bool TestPrinter::end() {
    calls << QStringLiteral("end");
    return !failAtEnd;
}

void TestPrinter::abort() {
    calls << QStringLiteral("abort");
}

QStringList TestPrinter::lines() const {
    QStringList drawn;
    for (const QString& c : calls)
        if (c.startsWith(QStringLiteral("text "))) drawn << c.section(QLatin1Char(' '), 3);
    return drawn;
}

void TestSerialPort::vanishNow() {
    if (open_ == 0) return;
    calls << QStringLiteral("vanish");
    vanished_ = true;
    open_ = 0;
    input_.clear();
    pending_.clear();
    // The hook runs last, so it sees isOpen() false and vanished() true.
    if (vanishedHook) vanishedHook();
}

bool TestKeyring::store(const QString& account, const QString& secret, QString* error) {
    calls << QStringLiteral("store ") + account;
    if (!failing.isEmpty()) {
        if (error) *error = failing;
        return false;
    }
    secrets[account] = secret;
    return true;
}

std::optional<QString> TestKeyring::read(const QString& account, QString* error) {
    calls << QStringLiteral("read ") + account;
    // error is always written here, left empty unless failing is set, while store and remove write
    // it only on failure.
    if (error) *error = failing;
    if (!failing.isEmpty()) return std::nullopt;
    const auto it = secrets.find(account);
    if (it == secrets.end()) return std::nullopt;
    return it->second;
}

bool TestKeyring::remove(const QString& account, QString* error) {
    calls << QStringLiteral("remove ") + account;
    if (!failing.isEmpty()) {
        if (error) *error = failing;
        return false;
    }
    // Removing an account that is not stored still succeeds.
    secrets.erase(account);
    return true;
}

TestPlatform::TestPlatform() {
    installServices({&env, &dialogs, &screen, &clock, &life, &hook, &windows, &pointer, &keys,
                     &tray, &sound, &serial, &processes});
    // These three services are set directly on services() rather than through installServices.
    services().printer = &printer;
    services().tel = &tel;
    services().keyring = &keyring;
}

TestPlatform::~TestPlatform() {
    installServices({});
}

} // namespace tw
