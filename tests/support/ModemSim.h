// A Hayes modem on a pseudo-terminal, for the serial port tests. The program
// opens the terminal's other end through the link "comN" in a ports folder,
// as it would a USB modem; the simulator answers from the test's own event
// loop and records every byte it receives.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;
class QSocketNotifier;
class QTimer;

namespace tw::test {

class ModemSim : public QObject {
  public:
    enum class Answer {
        Ok,      // "OK\r\n" to every command
        Silent,  // nothing
        Split,   // "O", a pause, then "K\r\n"
        Garbage, // bytes that hold no "OK"
    };

    // Creates the terminal and the link `portsFolder`/com`number` to it.
    ModemSim(const QString& portsFolder, int number, Answer answer = Answer::Ok);
    ~ModemSim() override;

    // False when the terminal or the link could not be made.
    bool isValid() const { return master_ >= 0; }
    QString linkPath() const { return link_; }
    // The terminal's device, "/dev/pts/N".
    QString devicePath() const { return device_; }

    void setAnswer(Answer a) { answer_ = a; }
    // The pause between the pieces of a split answer.
    void setSplitPauseMs(int ms) { splitPauseMs_ = ms; }
    // Goes away at the first byte received, as a modem pulled out mid-call.
    void setVanishOnInput(bool on) { vanishOnInput_ = on; }
    // From the dial command on, sends without pause (as a device that keeps
    // talking), as fast as the terminal takes it, until the hang-up.
    void setFloodAfterDial(bool on) { floodAfterDial_ = on; }
    // Bytes the flood has got into the terminal so far.
    qint64 flooded() const { return flooded_; }
    // Times in a row the flood found the terminal full: the program takes
    // nothing more.
    int floodBlocked() const { return floodBlocked_; }

    // Everything received from the program, in order.
    const QByteArray& received() const { return received_; }
    // Called each time bytes have come in (after received() holds them).
    std::function<void()> receivedHook;
    // Runs events until the bytes received hold `text` or `ms` have passed;
    // true when they do.
    bool waitForReceived(const QByteArray& text, int ms);

    // Opens the device as another program does with QtSerialPort (its lock
    // file and exclusive mode), until release().
    bool holdWithQtSerialPort();
    // Opens the device in exclusive mode only, with no lock file, as a
    // program that does not use QtSerialPort may.
    bool holdExclusive();
    void release();

    // The device goes away: the terminal closes and the link is removed.
    void vanish();

  private:
    void onReadable();
    void answer();
    void flood();

    int master_ = -1;
    // The simulator keeps the terminal's other end open itself, so that the
    // master end never reports a hang-up between the program's opens.
    int slaveKeep_ = -1;
    int exclusiveFd_ = -1;
    QString device_;
    QString link_;
    Answer answer_;
    int splitPauseMs_ = 50;
    bool vanishOnInput_ = false;
    bool floodAfterDial_ = false;
    qint64 flooded_ = 0;
    int floodBlocked_ = 0;
    std::unique_ptr<QTimer> floodTimer_;
    QByteArray received_;
    QByteArray line_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QSerialPort> holder_;
};

} // namespace tw::test
