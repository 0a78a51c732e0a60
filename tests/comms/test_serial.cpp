// The Linux serial port against a modem simulated on a pseudo-terminal, and
// the order of the machine's ports.
#include "platform/linux/LinuxSerial.h"
#include "support/Fixtures.h"
#include "support/ModemSim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace tw;
using namespace tw::test;
using Open = SerialPort::OpenResult;

namespace {

// Time enough for a pseudo-terminal on a loaded machine; never waited out
// when things work.
constexpr int kPatienceMs = 5000;

// The command sent to the simulated modem in most tests; by default the simulator answers it with
// "OK\r\n", as ModemAnswerIsReadOnceItArrives checks.
const QByteArray kReset = "ATV1Q0Z0\r\n";

class SerialTest : public ::testing::Test {
  protected:
    // ModemSim creates its comN links in ports; LinuxSerial finds them in "ports" under the
    // private data folder, which is why that folder is tmp.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Reachable by the unprivileged user of RunUnprivileged.
        ::chmod(QFile::encodeName(tmp.path()).constData(), 0755);
        ports = tmp.path() + QStringLiteral("/ports");
        ASSERT_TRUE(QDir().mkpath(ports));
        serial.setPrivateDataFolder(tmp.path());
    }

    QTemporaryDir tmp;
    QString ports;
    LinuxSerial serial;
};

// Turns an OpenResult into text so that a failing ASSERT_EQ prints a readable name; the final
// return covers a value outside the enum.
std::string Show(Open r) {
    switch (r) {
    case Open::Ok:
        return "ok";
    case Open::Engaged:
        return "engaged";
    case Open::Failed:
        return "failed";
    }
    return {};
}

} // namespace

// devicePath resolves the comN link to its target when the target exists. For the dangling com4
// link it returns the link path itself, and for numbers with no link, 0 and 17, an empty string.
TEST_F(SerialTest, ComNumberNamesTheDeviceItsLinkLeadsTo) {
    ModemSim sim(ports, 3);
    ASSERT_TRUE(sim.isValid());
    EXPECT_EQ(serial.devicePath(3), sim.devicePath());
    QFile::link(QStringLiteral("/nonexistent/ttyACM9"), ports + QStringLiteral("/com4"));
    EXPECT_EQ(serial.devicePath(4), ports + QStringLiteral("/com4"));
    EXPECT_EQ(serial.devicePath(0), QString());
    EXPECT_EQ(serial.devicePath(17), QString());
}

TEST_F(SerialTest, OpensAt9600With8DataBitsNoParityOneStopBitAndBytesGoThroughUnchanged) {
    ModemSim sim(ports, 3);
    ASSERT_TRUE(sim.isValid());
    serial.selectPort(3);
    ASSERT_EQ(Show(serial.open()), "ok");
    EXPECT_TRUE(serial.isOpen());

    // The settings are read back on the simulator's device through a descriptor of its own;
    // O_NOCTTY keeps the test from taking that terminal as its controlling terminal.
    termios t{};
    const int fd = ::open(QFile::encodeName(sim.devicePath()).constData(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(::cfgetispeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    // No parity, one stop bit and no hardware flow control: all three flags must be clear.
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));

    // Every byte value, then the commands: no translation of line ends, no
    // byte lost when the port closes right after the last write.
    QByteArray all(256, '\0');
    // All values 0 to 255 are written, so any rewriting of line ends or control bytes on the way
    // would show in what the simulator receives.
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    // Silent keeps the simulator from answering while the bytes are compared.
    sim.setAnswer(ModemSim::Answer::Silent);
    const QByteArray dial = "ATDT12,34;\r\n";
    EXPECT_TRUE(serial.write(all));
    EXPECT_TRUE(serial.write(dial));
    EXPECT_TRUE(serial.write(dial));
    EXPECT_TRUE(serial.write("ATH\r"));
    // The port closes right after the last write; all bytes must still reach the simulator.
    serial.close();
    EXPECT_FALSE(serial.isOpen());
    const QByteArray expected = all + dial + dial + "ATH\r";
    EXPECT_TRUE(sim.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(sim.received(), expected);
}

TEST_F(SerialTest, ModemAnswerIsReadOnceItArrives) {
    ModemSim sim(ports, 1);
    ASSERT_TRUE(sim.isValid());
    serial.selectPort(1);
    ASSERT_EQ(Show(serial.open()), "ok");
    serial.clearInput();
    ASSERT_TRUE(serial.write(kReset));
    // waitForInput returns true once something can be read; the reply may come in parts, so
    // reading goes on until the line end arrives.
    ASSERT_TRUE(serial.waitForInput(kPatienceMs));
    EXPECT_GT(serial.bytesWaiting(), 0);
    QByteArray reply = serial.readAll();
    while (!reply.contains("\r\n") && serial.waitForInput(kPatienceMs)) reply += serial.readAll();
    EXPECT_EQ(reply, "OK\r\n");
    // After the whole line is read nothing is left waiting, and the simulator received the reset
    // exactly once.
    EXPECT_EQ(serial.bytesWaiting(), 0);
    EXPECT_EQ(sim.received(), kReset);
}

TEST_F(SerialTest, ReplyInTwoPiecesArrivesAsTwoReads) {
    ModemSim sim(ports, 2, ModemSim::Answer::Split);
    ASSERT_TRUE(sim.isValid());
    // The Split answer pauses 100 ms between "O" and "K\r\n"; readAll returns only what has
    // arrived, so the reply takes two reads.
    sim.setSplitPauseMs(100);
    serial.selectPort(2);
    ASSERT_EQ(Show(serial.open()), "ok");
    ASSERT_TRUE(serial.write(kReset));
    ASSERT_TRUE(serial.waitForInput(kPatienceMs));
    EXPECT_EQ(serial.readAll(), "O");
    ASSERT_TRUE(serial.waitForInput(kPatienceMs));
    EXPECT_EQ(serial.readAll(), "K\r\n");
}

TEST_F(SerialTest, WaitEndsEmptyWhenNothingComesAndThePortStaysOpen) {
    ModemSim sim(ports, 1, ModemSim::Answer::Silent);
    ASSERT_TRUE(sim.isValid());
    serial.selectPort(1);
    ASSERT_EQ(Show(serial.open()), "ok");
    ASSERT_TRUE(serial.write(kReset));
    // When the 100 ms pass with no input, the wait returns false, but the port stays open and is
    // not counted as vanished.
    EXPECT_FALSE(serial.waitForInput(100));
    EXPECT_TRUE(serial.isOpen());
    EXPECT_FALSE(serial.vanished());
    // The write still reached the simulator even though it never answered.
    EXPECT_TRUE(sim.waitForReceived(kReset, kPatienceMs));
}

TEST_F(SerialTest, GarbageIsReadAsItCame) {
    ModemSim sim(ports, 1, ModemSim::Answer::Garbage);
    ASSERT_TRUE(sim.isValid());
    serial.selectPort(1);
    ASSERT_EQ(Show(serial.open()), "ok");
    ASSERT_TRUE(serial.write(kReset));
    QByteArray reply;
    while (!reply.endsWith("\r\n") && serial.waitForInput(kPatienceMs)) reply += serial.readAll();
    EXPECT_TRUE(reply.startsWith("\xff\x13~$GPGGA")) << reply.toHex().toStdString();
    EXPECT_FALSE(reply.contains("OK"));
}

// Input that has already arrived is dropped by clearInput: afterwards nothing is waiting and
// readAll returns empty.
TEST_F(SerialTest, ClearInputDiscardsWhatCameIn) {
    ModemSim sim(ports, 1);
    ASSERT_TRUE(sim.isValid());
    serial.selectPort(1);
    ASSERT_EQ(Show(serial.open()), "ok");
    ASSERT_TRUE(serial.write(kReset));
    ASSERT_TRUE(serial.waitForInput(kPatienceMs));
    serial.clearInput();
    EXPECT_EQ(serial.bytesWaiting(), 0);
    EXPECT_EQ(serial.readAll(), QByteArray());
}

TEST_F(SerialTest, PortHeldByAnotherProgramIsEngagedUntilReleased) {
    ModemSim sim(ports, 4);
    ASSERT_TRUE(sim.isValid());
    // The simulator holds the port the way a QtSerialPort program does; this open must report
    // engaged, and after release the same object opens it.
    ASSERT_TRUE(sim.holdWithQtSerialPort());
    serial.selectPort(4);
    EXPECT_EQ(Show(serial.open()), "engaged");
    EXPECT_FALSE(serial.isOpen());
    sim.release();
    EXPECT_EQ(Show(serial.open()), "ok");
}

TEST_F(SerialTest, PortAlreadyOpenHereIsEngaged) {
    ModemSim sim(ports, 4);
    ASSERT_TRUE(sim.isValid());
    serial.selectPort(4);
    ASSERT_EQ(Show(serial.open()), "ok");
    // A second open on an object that is already open reports engaged and leaves the first open in
    // place.
    EXPECT_EQ(Show(serial.open()), "engaged");
    EXPECT_TRUE(serial.isOpen());

    // Another serial object of this program, also when it names the device
    // by its own path instead of the link.
    LinuxSerial other;
    other.setPrivateDataFolder(tmp.path());
    other.selectPort(4);
    EXPECT_EQ(Show(other.open()), "engaged");
    // Replaces com4 with a com5 link straight to the device path, so engaged is judged by the
    // device itself, not by the link name.
    ASSERT_TRUE(QFile::remove(ports + "/com4"));
    ASSERT_TRUE(QFile::link(sim.devicePath(), ports + "/com5"));
    other.selectPort(5);
    EXPECT_EQ(Show(other.open()), "engaged");
}

// Root passes every permission check and ignores a terminal's exclusive mode:
// what an ordinary user meets is checked as one.
TEST_F(SerialTest, ForAnOrdinaryUserAHeldPortIsEngagedAndAForbiddenOneFails) {
    // Each case sets the device's mode and an optional hold, then an unprivileged child opens port
    // 1; mode 0 must give failed, not engaged.
    struct Case {
        const char* name;
        int deviceMode;
        bool holdQt;
        bool holdExclusive;
        const char* expected;
    } cases[] = {
        {"free", 0666, false, false, "ok"},
        {"held by a QtSerialPort program", 0666, true, false, "engaged"},
        {"held in exclusive mode without a lock file", 0666, false, true, "engaged"},
        {"not this user's to open", 0, false, false, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSim sim(ports, 1);
        ASSERT_TRUE(sim.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(sim.devicePath()).constData(), c.deviceMode), 0);
        if (c.holdQt) {
            ASSERT_TRUE(sim.holdWithQtSerialPort());
        }
        if (c.holdExclusive) {
            ASSERT_TRUE(sim.holdExclusive());
        }
        const QString folder = tmp.path();
        const std::string expected = c.expected;
        // The child reports by exit code, 0 for a match and 1 otherwise; a result of -1 means no
        // unprivileged user was found, and the test is skipped.
        const int code = RunUnprivileged([&folder, &expected] {
            LinuxSerial child;
            child.setPrivateDataFolder(folder);
            child.selectPort(1);
            return Show(child.open()) == expected ? 0 : 1;
        });
        if (code == -1) GTEST_SKIP() << "no unprivileged user to run as";
        EXPECT_EQ(code, 0);
    }
}

// A dangling link, a regular file, a directory and numbers with no link all give failed and leave
// the port closed; none of them counts as engaged.
TEST_F(SerialTest, PortsThatCannotBeOpenedFailWithoutBeingEngaged) {
    QFile::link(QStringLiteral("/nonexistent/ttyACM0"), ports + "/com1");
    WriteBytes(tmp.path() + "/plain", "not a terminal");
    QFile::link(tmp.path() + "/plain", ports + "/com2");
    QFile::link(tmp.path(), ports + "/com3");
    for (int number : {1, 2, 3, 0, 17}) {
        SCOPED_TRACE(number);
        serial.selectPort(number);
        EXPECT_EQ(Show(serial.open()), "failed");
        EXPECT_FALSE(serial.isOpen());
    }
}

TEST_F(SerialTest, PortThatVanishesMidCallIsClosed) {
    {
        SCOPED_TRACE("while the program waits for the answer");
        ModemSim sim(ports, 1);
        ASSERT_TRUE(sim.isValid());
        // In the first block the simulator vanishes as soon as it receives input: the wait returns
        // false, the port is marked vanished and closed, and later writes fail.
        sim.setVanishOnInput(true);
        serial.selectPort(1);
        ASSERT_EQ(Show(serial.open()), "ok");
        serial.write(kReset);
        EXPECT_FALSE(serial.waitForInput(kPatienceMs));
        EXPECT_TRUE(serial.vanished());
        EXPECT_FALSE(serial.isOpen());
        EXPECT_FALSE(serial.write("ATH\r"));
    }
    {
        SCOPED_TRACE("between two waits");
        ModemSim sim(ports, 1, ModemSim::Answer::Silent);
        ASSERT_TRUE(sim.isValid());
        // The second block keeps port 1 from the first block and opens the new simulator there.
        ASSERT_EQ(Show(serial.open()), "ok");
        EXPECT_FALSE(serial.vanished());
        // The device vanishes 50 ms after the wait begins, while nothing has arrived; the wait
        // must report it as vanished and close the port.
        QTimer::singleShot(50, &sim, [&sim] { sim.vanish(); });
        EXPECT_FALSE(serial.waitForInput(kPatienceMs));
        EXPECT_TRUE(serial.vanished());
        EXPECT_FALSE(serial.isOpen());
    }
}

// Ports flagged true come first, then the rest. Within each group the order follows the table,
// with numbers compared as numbers: ttyUSB2 before ttyUSB10 and ttyS9 before ttyS10. A path listed
// twice appears once.
TEST(MachinePortOrder, ModemsFirstThenBuiltInPortsEachByNumber) {
    struct Case {
        const char* name;
        std::vector<MachinePort> ports;
        QStringList expected;
    } cases[] = {
        {"none", {}, {}},
        {"built-in only",
         {{"ttyS1", "/dev/ttyS1", false}, {"ttyS0", "/dev/ttyS0", false}},
         {"/dev/ttyS0", "/dev/ttyS1"}},
        {"USB ACM, USB serial, then built-in",
         {{"ttyS0", "/dev/ttyS0", false},
          {"ttyUSB0", "/dev/ttyUSB0", true},
          {"ttyACM0", "/dev/ttyACM0", true}},
         {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"}},
        {"numbers counted as numbers",
         {{"ttyUSB10", "/dev/ttyUSB10", true},
          {"ttyUSB2", "/dev/ttyUSB2", true},
          {"ttyS10", "/dev/ttyS10", false},
          {"ttyS9", "/dev/ttyS9", false}},
         {"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS9", "/dev/ttyS10"}},
        {"another USB device before the built-in ports",
         {{"ttyS0", "/dev/ttyS0", false},
          {"rfcomm0", "/dev/rfcomm0", false},
          {"ttyXRUSB0", "/dev/ttyXRUSB0", true},
          {"ttyACM1", "/dev/ttyACM1", true}},
         {"/dev/ttyACM1", "/dev/ttyXRUSB0", "/dev/rfcomm0", "/dev/ttyS0"}},
        {"a device listed twice counts once",
         {{"ttyACM0", "/dev/ttyACM0", true}, {"ttyACM0", "/dev/ttyACM0", true}},
         {"/dev/ttyACM0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(OrderMachinePorts(c.ports), c.expected) << c.name;
}
