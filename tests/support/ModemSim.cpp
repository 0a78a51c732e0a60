/*
 * Simulates a modem on a pseudo-terminal. The constructor makes the terminal and its comN link,
 * and a socket notifier on the master end drives onReadable. onReadable records every byte and
 * hands complete command lines to answer, which sends the reply that was set. Flood mode adds a
 * repeating timer that a dial command starts and a hang-up stops. waitForReceived spins the event
 * loop the notifier needs, and vanish tears down the terminal and the link and may run more than
 * once.
 */
#include "support/ModemSim.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tw::test {

ModemSim::ModemSim(const QString& portsFolder, int number, Answer answer) : answer_(answer) {
    // Each failure below closes what was opened and returns with master_ still -1, so isValid()
    // reports false.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    const char* slave = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || !(slave = ::ptsname(master))) {
        ::close(master);
        return;
    }
    device_ = QString::fromLocal8Bit(slave);
    slaveKeep_ = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slaveKeep_ < 0 || ::tcgetattr(slaveKeep_, &raw) != 0) {
        if (slaveKeep_ >= 0) ::close(slaveKeep_);
        ::close(master);
        return;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slaveKeep_, TCSANOW, &raw);
    link_ = portsFolder + QStringLiteral("/com%1").arg(number);
    // A link left by an earlier simulator would make QFile::link fail.
    QFile::remove(link_);
    if (!QFile::link(device_, link_)) {
        ::close(slaveKeep_);
        ::close(master);
        return;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { onReadable(); });
}

ModemSim::~ModemSim() {
    // Holders of the device are closed before the terminal goes away.
    release();
    if (master_ >= 0) vanish();
}

bool ModemSim::waitForReceived(const QByteArray& text, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!received_.contains(text) && !deadline.hasExpired()) {
        // Woken by the next byte (the notifier) or by the deadline.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Queued, so the loop quits only after onReadable, which was connected first, has stored
        // the bytes.
        if (notifier_)
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit,
                             Qt::QueuedConnection);
        // Example: with ms = 500, a pass that ends after 200 ms leaves a 300 ms timer; an expired
        // deadline gives 0, so the loop quits at once.
        timer.start(int(std::max<qint64>(deadline.remainingTime(), 0)));
        loop.exec();
    }
    return received_.contains(text);
}

bool ModemSim::holdWithQtSerialPort() {
    holder_ = std::make_unique<QSerialPort>(device_);
    return holder_->open(QIODevice::ReadWrite);
}

bool ModemSim::holdExclusive() {
    exclusiveFd_ = ::open(QFile::encodeName(device_).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // TIOCEXCL makes further opens of the terminal fail, except by root, until release clears it.
    return exclusiveFd_ >= 0 && ::ioctl(exclusiveFd_, TIOCEXCL) == 0;
}

void ModemSim::release() {
    holder_.reset();
    if (exclusiveFd_ >= 0) {
        ::ioctl(exclusiveFd_, TIOCNXCL);
        ::close(exclusiveFd_);
        // Reset to -1 so release can run again, as the destructor does after a test's own call.
        exclusiveFd_ = -1;
    }
}

void ModemSim::vanish() {
    floodTimer_.reset();
    if (master_ < 0) return;
    notifier_.reset();
    ::close(slaveKeep_);
    ::close(master_);
    // With master_ at -1, later calls, pending split answers and flood all do nothing.
    slaveKeep_ = master_ = -1;
    QFile::remove(link_);
}

void ModemSim::onReadable() {
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        // Ends on EAGAIN once the non-blocking master is drained.
        if (n <= 0) break;
        received_.append(buf, n);
        // line_ holds only the bytes not yet split into commands; received_ keeps everything.
        line_.append(buf, n);
    }
    if (receivedHook) receivedHook();
    if (vanishOnInput_) {
        // Returns before answer, which would otherwise write to the closed terminal.
        vanish();
        return;
    }
    answer();
}

void ModemSim::answer() {
    // A command ends with a carriage return; the line feed the program may
    // send after it is white space before the next one.
    qsizetype cr;
    while ((cr = line_.indexOf('\r')) >= 0) {
        const QByteArray command = line_.left(cr).trimmed();
        // Example: "AT\r\nATD5\r" gives "AT", then "\nATD5\r" trims to "ATD5"; bytes after the
        // last carriage return wait for more input.
        line_.remove(0, cr + 1);
        // Lines that do not start with AT, in any case, get no reply.
        if (!command.toUpper().startsWith("AT")) continue;
        if (floodAfterDial_ && command.toUpper().startsWith("ATD") && !floodTimer_) {
            floodTimer_ = std::make_unique<QTimer>();
            QObject::connect(floodTimer_.get(), &QTimer::timeout, this, [this] { flood(); });
            // A zero interval on a repeating timer writes again on every pass of the event loop.
            floodTimer_->start(0);
        }
        if (command.toUpper().startsWith("ATH")) floodTimer_.reset();
        switch (answer_) {
        case Answer::Ok:
            (void)::write(master_, "OK\r\n", 4);
            break;
        case Answer::Silent:
            break;
        case Answer::Split:
            (void)::write(master_, "O", 1);
            // The check covers a terminal that vanished during the pause.
            QTimer::singleShot(splitPauseMs_, this, [this] {
                if (master_ >= 0) (void)::write(master_, "K\r\n", 3);
            });
            break;
        case Answer::Garbage: {
            // What a GPS receiver on a USB port says, with line noise before it.
            static const char noise[] = "\xff\x13~$GPGGA,,,,,,0,00,,,M,,M,,*66\r\n";
            (void)::write(master_, noise, sizeof noise - 1);
            break;
        }
        }
    }
}

void ModemSim::flood() {
    if (master_ < 0) return;
    // 4096 copies of the six-byte line, so each write offers 24576 bytes.
    static const QByteArray chunk = QByteArray("RING\r\n").repeated(4096);
    const ssize_t n = ::write(master_, chunk.constData(), size_t(chunk.size()));
    // A partial write counts its bytes; any progress resets floodBlocked_, so it counts only
    // EAGAIN results in a row.
    if (n > 0) {
        flooded_ += n;
        floodBlocked_ = 0;
    } else if (n < 0 && errno == EAGAIN) {
        ++floodBlocked_;
    }
}

} // namespace tw::test
