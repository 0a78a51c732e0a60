#include "platform/linux/LinuxSerial.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTimer>
#include <algorithm>
#include <unistd.h>

namespace tw {

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 16;
// Bytes handed to QSerialPort reach the device from the event loop. A modem
// takes a command line at once; one that takes nothing for this long is stuck.
constexpr int kWriteTimeoutMs = 2000;

int KindRank(const MachinePort& p) {
    if (p.name.startsWith(QLatin1String("ttyACM"))) return 0;
    if (p.name.startsWith(QLatin1String("ttyUSB"))) return 1;
    return p.usb ? 2 : 3;
}

// "ttyUSB10" -> ("ttyUSB", 10); a name without a trailing number gets -1.
std::pair<QString, qint64> SplitNumber(const QString& name) {
    qsizetype i = name.size();
    while (i > 0 && name.at(i - 1).isDigit()) --i;
    if (i == name.size()) return {name, -1};
    bool ok = false;
    const qint64 n = QStringView(name).mid(i).toLongLong(&ok);
    return {name.left(i), ok ? n : -1};
}

} // namespace

QStringList OrderMachinePorts(std::vector<MachinePort> ports) {
    std::stable_sort(ports.begin(), ports.end(), [](const MachinePort& a, const MachinePort& b) {
        const int ra = KindRank(a), rb = KindRank(b);
        if (ra != rb) return ra < rb;
        const auto [pa, na] = SplitNumber(a.name);
        const auto [pb, nb] = SplitNumber(b.name);
        if (pa != pb) return pa < pb;
        if (na != nb) return na < nb;
        return a.name < b.name;
    });
    QStringList out;
    for (const MachinePort& p : ports)
        if (!out.contains(p.systemLocation)) out << p.systemLocation;
    return out;
}

LinuxSerial::LinuxSerial() {
    QObject::connect(&port_, &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError e) { onError(e); });
}

void LinuxSerial::setPrivateDataFolder(const QString& folder) {
    portsFolder_ = folder.isEmpty() ? QString() : folder + QStringLiteral("/ports/");
}

void LinuxSerial::selectPort(int number) {
    number_ = number;
}

QString LinuxSerial::devicePath(int number) const {
    if (number < kFirstPort || number > kLastPort) return {};
    if (!portsFolder_.isEmpty()) {
        const QFileInfo link(portsFolder_ + QStringLiteral("com%1").arg(number));
        if (link.isSymLink() || link.exists()) {
            // QtSerialPort names its lock file after the path it opens: the
            // device's own path makes a port that another program opened
            // under that path count as held here too.
            const QString device = link.canonicalFilePath();
            return device.isEmpty() ? link.absoluteFilePath() : device;
        }
    }
    std::vector<MachinePort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.portName(), info.systemLocation(), info.hasVendorIdentifier()});
    const QStringList ordered = OrderMachinePorts(std::move(ports));
    return number <= ordered.size() ? ordered.at(number - 1) : QString();
}

SerialPort::OpenResult LinuxSerial::open() {
    if (port_.isOpen()) return OpenResult::Engaged;
    vanished_ = false;
    const QString device = devicePath(number_);
    if (device.isEmpty()) return OpenResult::Failed;
    port_.setPortName(device);
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(kSerialInputCap);
    if (port_.open(QIODevice::ReadWrite)) return OpenResult::Ok;
    // QtSerialPort reports a port held elsewhere as a permission error: its
    // lock file taken ("Permission error while locking the device"), or the
    // device opened in exclusive mode ("Device or resource busy"). A device
    // this user may not open at all gives the same error and is no engaged
    // port: the system's own access check tells the two apart.
    if (port_.error() == QSerialPort::PermissionError &&
        ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0)
        return OpenResult::Engaged;
    return OpenResult::Failed;
}

bool LinuxSerial::isOpen() const {
    return port_.isOpen();
}

void LinuxSerial::close() {
    if (port_.isOpen()) port_.close();
}

void LinuxSerial::clearInput() {
    if (!port_.isOpen()) return;
    port_.clear(QSerialPort::Input);
    // A full buffer stops the port reading until something is read from it;
    // a read (of nothing, or of what came meanwhile) lets it read again.
    (void)port_.readAll();
}

qint64 LinuxSerial::bytesWaiting() const {
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

QByteArray LinuxSerial::readAll() {
    return port_.isOpen() ? port_.readAll() : QByteArray();
}

bool LinuxSerial::write(const QByteArray& bytes) {
    if (!port_.isOpen() || port_.write(bytes) != bytes.size()) return false;
    if (port_.bytesToWrite() == 0) return true;
    // Wait until the device has taken every byte, so that a close right after
    // loses none of them.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::bytesWritten, &loop, [this, &loop] {
        if (port_.bytesToWrite() == 0) loop.quit();
    });
    QObject::connect(&port_, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::aboutToClose, &loop, &QEventLoop::quit);
    timer.start(kWriteTimeoutMs);
    loop.exec();
    return port_.isOpen() && port_.bytesToWrite() == 0;
}

bool LinuxSerial::waitForInput(int ms) {
    if (!port_.isOpen()) return false;
    if (port_.bytesAvailable() > 0) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may end the wait up to 5 % early: a probe waits its
    // whole time.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::aboutToClose, &loop, &QEventLoop::quit);
    timer.start(std::max(ms, 0));
    loop.exec();
    return port_.isOpen() && port_.bytesAvailable() > 0;
}

bool LinuxSerial::vanished() const {
    return vanished_;
}

void LinuxSerial::onError(QSerialPort::SerialPortError error) {
    // A device that goes away while open makes every read and write fail, and
    // QtSerialPort reports it again on each event: close at once.
    if (!port_.isOpen()) return;
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError) {
        vanished_ = true;
        port_.close();
        if (vanishedHook) vanishedHook();
    }
}

} // namespace tw
