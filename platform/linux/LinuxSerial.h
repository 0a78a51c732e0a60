// The serial port on Linux, through QtSerialPort.
#pragma once

#include "platform/Platform.h"

#include <QSerialPort>
#include <QStringList>
#include <vector>

namespace tw {

// A serial port of the machine as QSerialPortInfo lists it.
struct MachinePort {
    QString name;           // "ttyUSB0"
    QString systemLocation; // "/dev/ttyUSB0"
    bool usb = false;       // the port has a USB vendor id
};

// The machine's ports in the order of their COM numbers, as system locations:
// USB ACM devices (ttyACM*) first, where today's USB modems are, then USB
// serial adapters (ttyUSB*), other USB devices, and last the built-in ports;
// within each kind by name, with numbers compared as numbers (ttyUSB2 before
// ttyUSB10). A location listed twice counts once.
QStringList OrderMachinePorts(std::vector<MachinePort> ports);

// The most input a port keeps unread. A modem's answers are a few bytes; a
// device that keeps sending while nothing reads (during the dialling window)
// is held back there instead of filling the memory.
inline constexpr qint64 kSerialInputCap = qint64{16} * 1024;

// COM n is the device that the link "ports/comN" in the private data folder
// names; without such a link it is the n-th of the machine's ports in the
// order above.
class LinuxSerial : public SerialPort {
  public:
    LinuxSerial();

    void setPrivateDataFolder(const QString& folder) override;
    void selectPort(int number) override;
    OpenResult open() override;
    bool isOpen() const override;
    void close() override;
    void clearInput() override;
    qint64 bytesWaiting() const override;
    QByteArray readAll() override;
    bool write(const QByteArray& bytes) override;
    bool waitForInput(int ms) override;
    bool vanished() const override;

    // The device of COM `number`, with links followed to the device itself;
    // empty when there is none. A link that leads nowhere gives its own path.
    QString devicePath(int number) const;
    QString describePort(int number) const override { return devicePath(number); }

  private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString portsFolder_;
    int number_ = 1;
    bool vanished_ = false;
};

} // namespace tw
