// DialNumber end to end: the real serial port (LinuxSerial) against modems
// simulated on pseudo-terminals linked as ports/comN, the dialling window on
// the offscreen platform, answered by the test dialogs' scripts.
#include "forms/comms/DiallingWindow.h"
#include "forms/comms/ModemCall.h"
#include "platform/linux/LinuxSerial.h"
#include "rules/ModemProtocol.h"
#include "support/Fixtures.h"
#include "support/ModemSim.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace tw;
using namespace tw::test;
using Answer = ModemSim::Answer;

namespace {

// Time enough for a pseudo-terminal on a loaded machine; never waited out
// when things work.
constexpr int kPatienceMs = 5000;

// Every port that is tried gets this first: a silent, garbage-sending or vanishing device ends up
// having received exactly this and nothing more.
const QByteArray kReset = "ATV1Q0Z0\r\n";
// Each call that reached the dialling window ends with this, after the dial commands; it can still
// be on its way over the pseudo-terminal when DialNumber returns, which is why the tests wait for
// it.
const QByteArray kHangUp = "ATH\r";

// The dial command is expected twice in a row. For example, Dialled("42") gives
// "ATDT42;\r\nATDT42;\r\n", and an empty number gives "ATDT;\r\n" twice.
QByteArray Dialled(const QByteArray& number) {
    const QByteArray command = "ATDT" + number + ";\r\n";
    return command + command;
}

// The test dialogs, noting how many alert sounds had played when each
// message showed.
class SoundCheckingDialogs : public TestDialogs {
  public:
    // Only a reference to the sound is kept, so the TestSound must outlive these dialogs.
    explicit SoundCheckingDialogs(const TestSound& sound) : sound_(sound) {}
    // One entry per message: the number of alerts that had played when it showed. expectMessage
    // wants {1}, meaning the single alert came before the single message.
    std::vector<int> alertsBefore;
    void message(const QString& text, const QString& title, MessageIcon icon) override {
        // Counted before the base class handles the message, so nothing the message itself plays
        // is included.
        alertsBefore.push_back(sound_.alerts);
        TestDialogs::message(text, title, icon);
    }

  private:
    const TestSound& sound_;
};

// What the dialling window showed while it was open.
struct Seen {
    // Set by the scripts that stand in for the dialling window's modal run; a field a script
    // leaves alone keeps its default.
    bool shown = false;
    QString title;
    QString label;
    // Taken while the window is up, to show the port stays open for the length of the call.
    bool portOpen = false;
    bool closeRequested = false;
    // True when the window was no longer visible by the time the script checked, whether its
    // timer, the vanished device or close() ended it.
    bool closedByItself = false;
};

class DialTest : public DataTest {
  protected:
    // The title is set so the tests can compare it with the window title and the message title.
    // The private data folder, made by DataTest, holds the ports folder.
    void SetUp() override {
        DataTest::SetUp();
        app().AppTitle = QStringLiteral(" Tarnwick Contacts");
        ports = app().PrivateDataFolder + QStringLiteral("ports");
        ASSERT_TRUE(QDir().mkpath(ports));
        // Every COM number leads somewhere of the test's own: no port of the
        // machine is ever tried.
        for (int n = 1; n <= 16; ++n)
            QFile::link(QStringLiteral("/nonexistent/ttyTW%1").arg(n),
                        ports + QStringLiteral("/com%1").arg(n));
        // LinuxSerial is given the same folder that holds the com links, so it looks for COM
        // numbers there.
        serial.setPrivateDataFolder(app().PrivateDataFolder);
        // Only serial and dialogs are swapped in; the other services installed by DataTest, such
        // as sound and the phone app, stay as they are.
        Services s = services();
        s.serial = &serial;
        s.dialogs = &dialogs;
        installServices(s);
    }

    // The fixture owns each simulated modem until the test ends. The returned reference stays
    // valid as sims grows, since it points at the heap object and not at the vector slot. EXPECT
    // rather than ASSERT lets the test go on and fail on what follows.
    ModemSim& modem(int number, Answer answer) {
        sims.push_back(std::make_unique<ModemSim>(ports, number, answer));
        EXPECT_TRUE(sims.back()->isValid());
        return *sims.back();
    }

    // The next dialling window is looked at and closed at once.
    void answerPhoneForm(Seen& seen) {
        // Scripts are pushed in the order the windows will open. This one returns 0 at once, so
        // the call goes straight on to hanging up.
        dialogs.scripts.push_back([this, &seen](QDialog& d) {
            auto& form = dynamic_cast<DiallingWindow&>(d);
            seen.shown = true;
            seen.title = form.windowTitle();
            seen.label = form.Label1->text();
            seen.portOpen = serial.isOpen();
            return 0;
        });
    }

    // After every path: the port is closed here, and another program can open
    // each simulated device.
    void expectPortsFree() {
        // Holding and then releasing each device shows nothing is left holding it. Releasing lets
        // the next case, or a later part of the same test, use the device again.
        EXPECT_FALSE(serial.isOpen());
        for (const auto& sim : sims) {
            if (!sim->isValid()) continue; // gone
            EXPECT_TRUE(sim->holdWithQtSerialPort()) << sim->linkPath().toStdString();
            sim->release();
        }
    }

    void expectMessage(const char* text) {
        // ASSERT stops here when the count is wrong, so the index below is never out of range.
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QString::fromLatin1(text));
        EXPECT_EQ(dialogs.messages[0].title, " Tarnwick Contacts");
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
        // Exactly one alert sound in total, and the check below shows it played before the
        // message.
        EXPECT_EQ(platform.sound.alerts, 1);
        // The sound came first.
        EXPECT_EQ(dialogs.alertsBefore, std::vector<int>{1});
    }

    void expectNoMessage() {
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(platform.sound.alerts, 0);
    }

    QString ports;
    LinuxSerial serial;
    // Built from platform.sound, so alertsBefore counts the same alerts the tests read from
    // platform.sound.alerts.
    SoundCheckingDialogs dialogs{platform.sound};
    std::vector<std::unique_ptr<ModemSim>> sims;
};

} // namespace

// Auto-find goes from COM 1 upwards. The silent COM 1 gets only the reset, COM 2 answers and is
// dialled, and the search stops there, so COM 3 gets nothing.
TEST_F(DialTest, AutoFindPassesASilentPortAndDialsOnTheFirstThatAnswers) {
    ModemSim& silent = modem(1, Answer::Silent);
    ModemSim& answering = modem(2, Answer::Ok);
    ModemSim& later = modem(3, Answer::Ok);
    app().Settings.ModemPort = 0;
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("5551234");

    const QByteArray expected = kReset + Dialled("5551234") + kHangUp;
    // Waiting first lets the hang-up bytes arrive; the exact comparison after it rules out any
    // extra bytes.
    EXPECT_TRUE(answering.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(answering.received(), expected);
    EXPECT_EQ(silent.received(), kReset);
    EXPECT_EQ(later.received(), QByteArray());
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.portOpen);
    expectNoMessage();
    expectPortsFree();
}

// A chosen port gets no reply check: COM 3 is dialled though it never answers, and COM 1, which
// would answer, is never opened.
TEST_F(DialTest, ChosenSilentPortIsDialledAnyway) {
    ModemSim& other = modem(1, Answer::Ok);
    ModemSim& chosen = modem(3, Answer::Silent);
    app().Settings.ModemPort = 3;
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("42");

    const QByteArray expected = kReset + Dialled("42") + kHangUp;
    EXPECT_TRUE(chosen.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(chosen.received(), expected);
    EXPECT_EQ(other.received(), QByteArray());
    EXPECT_TRUE(seen.shown);
    expectNoMessage();
    expectPortsFree();
}

TEST_F(DialTest, ReplyInTwoPiecesIsFound) {
    ModemSim& split = modem(1, Answer::Split);
    // The reply comes in two pieces 150 ms apart. COM 1 must still count as answering, so COM 2
    // gets nothing.
    split.setSplitPauseMs(150);
    ModemSim& next = modem(2, Answer::Ok);
    app().Settings.ModemPort = 0;
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("7");

    const QByteArray expected = kReset + Dialled("7") + kHangUp;
    EXPECT_TRUE(split.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(split.received(), expected);
    EXPECT_EQ(next.received(), QByteArray());
    expectNoMessage();
    expectPortsFree();
}

TEST_F(DialTest, NumberTwelveCommaThirtyFourByteForByte) {
    ModemSim& sim = modem(2, Answer::Ok);
    app().Settings.ModemPort = 2;
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("12,34");

    // Written out in full. The comma passes into the dial command unchanged, and the window label
    // is "Dialing....." followed by the number.
    const QByteArray expected = "ATV1Q0Z0\r\nATDT12,34;\r\nATDT12,34;\r\nATH\r";
    EXPECT_TRUE(sim.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(sim.received(), expected);
    EXPECT_EQ(seen.label, "Dialing.....12,34");
    EXPECT_EQ(seen.title, " Tarnwick Contacts");
    expectNoMessage();
    expectPortsFree();
}

TEST_F(DialTest, EmptyNumberIsDialledAllTheSame) {
    ModemSim& sim = modem(1, Answer::Ok);
    app().Settings.ModemPort = 0;
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("");

    // An empty number still gets the reset, both dial commands and the hang-up; the label is then
    // "Dialing....." alone.
    const QByteArray expected = kReset + "ATDT;\r\nATDT;\r\n" + kHangUp;
    EXPECT_TRUE(sim.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(sim.received(), expected);
    EXPECT_EQ(seen.label, "Dialing.....");
    expectNoMessage();
    expectPortsFree();
}

TEST_F(DialTest, NoModemSaysSoAfterTheAlertSound) {
    struct Case {
        const char* name;
        int modemPort;
    } cases[] = {{"auto-find", 0}, {"chosen port", 4}};
    // With only the fixture's links to paths that do not exist, both auto-find and a chosen COM 4
    // end in the same message. Counters are reset each case because the fixture is shared across
    // the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        dialogs.alertsBefore.clear();
        platform.sound.alerts = 0;
        app().Settings.ModemPort = int16_t(c.modemPort);
        DialNumber("1");
        expectMessage(" Can't find a modem! ");
        EXPECT_TRUE(dialogs.unanswered.empty());
        expectPortsFree();
    }
}

// A device that replies with something other than a modem's answer is not taken: it gets only the
// reset, and no window opens.
TEST_F(DialTest, GarbageIsNoModem) {
    ModemSim& gps = modem(1, Answer::Garbage);
    app().Settings.ModemPort = 0;
    DialNumber("1");
    expectMessage(" Can't find a modem! ");
    EXPECT_EQ(gps.received(), kReset);
    EXPECT_TRUE(dialogs.unanswered.empty());
    expectPortsFree();
}

// A held port gets nothing written to it, and the message says engaged rather than not found. The
// test's own hold is released before checking that the ports are free.
TEST_F(DialTest, ChosenPortHeldByAnotherProgramIsEngaged) {
    ModemSim& held = modem(2, Answer::Ok);
    ASSERT_TRUE(held.holdWithQtSerialPort());
    app().Settings.ModemPort = 2;
    DialNumber("1");
    expectMessage(" The modem is engaged! ");
    EXPECT_EQ(held.received(), QByteArray());
    EXPECT_TRUE(dialogs.unanswered.empty());
    held.release();
    expectPortsFree();
}

// Auto-find meets the held COM 5 and the silent COM 6, and the engaged message is the one shown.
TEST_F(DialTest, AutoFindWithOnlyAHeldPortIsEngaged) {
    ModemSim& held = modem(5, Answer::Ok);
    ASSERT_TRUE(held.holdWithQtSerialPort());
    modem(6, Answer::Silent);
    app().Settings.ModemPort = 0;
    DialNumber("1");
    expectMessage(" The modem is engaged! ");
    EXPECT_EQ(held.received(), QByteArray());
    held.release();
    expectPortsFree();
}

// A held COM 1 does not end auto-find: COM 2 answers and the call goes through with no message.
TEST_F(DialTest, EngagedPortDoesNotStopAnAnsweringOne) {
    ModemSim& held = modem(1, Answer::Ok);
    ASSERT_TRUE(held.holdWithQtSerialPort());
    ModemSim& free = modem(2, Answer::Ok);
    app().Settings.ModemPort = 0;
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("9");
    const QByteArray expected = kReset + Dialled("9") + kHangUp;
    EXPECT_TRUE(free.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(free.received(), expected);
    expectNoMessage();
    held.release();
    expectPortsFree();
}

// The device goes 50 ms into the call. The window closes on its own, no hang-up reaches the
// device, LinuxSerial reports it vanished, and the no-modem message follows. Only the port is
// checked at the end, since the vanished device cannot be held.
TEST_F(DialTest, PortThatVanishesDuringTheCallEndsItWithThePortClosed) {
    ModemSim& sim = modem(1, Answer::Ok);
    app().Settings.ModemPort = 0;
    Seen seen;
    dialogs.scripts.push_back([&](QDialog& d) {
        seen.shown = true;
        QTimer::singleShot(50, &sim, [&sim] { sim.vanish(); });
        // The window closes when the modem goes, long before its 15 seconds.
        seen.closedByItself = QTest::qWaitFor([&d] { return !d.isVisible(); }, kPatienceMs);
        return 0;
    });
    DialNumber("123");
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.closedByItself);
    EXPECT_EQ(sim.received(), kReset + Dialled("123"));
    EXPECT_TRUE(serial.vanished());
    expectMessage(" Can't find a modem! ");
    EXPECT_FALSE(serial.isOpen());
}

TEST_F(DialTest, PortThatVanishesDuringTheProbeIsNoModem) {
    ModemSim& sim = modem(1, Answer::Ok);
    // The device disappears once it has taken input, so it receives the reset and then is gone
    // before any reply.
    sim.setVanishOnInput(true);
    app().Settings.ModemPort = 1;
    DialNumber("123");
    EXPECT_EQ(sim.received(), kReset);
    EXPECT_TRUE(dialogs.unanswered.empty());
    expectMessage(" Can't find a modem! ");
    EXPECT_FALSE(serial.isOpen());
}

TEST_F(DialTest, SecondDialWhileOneRunsIsRefused) {
    ModemSim& silent = modem(1, Answer::Silent);
    ModemSim& answering = modem(2, Answer::Ok);
    app().Settings.ModemPort = 0;
    // While the first port is probed...
    bool refusedInProbe = false;
    // This can only fire while the first DialNumber is still running if it processes events as it
    // waits on COM 1. A refused dial plays one alert, shows no message and leaves the first call's
    // port open.
    QTimer::singleShot(200, [&] {
        DialNumber("999");
        refusedInProbe = platform.sound.alerts == 1 && serial.isOpen();
    });
    // ...and while the dialling window is open.
    bool refusedInWindow = false;
    // The second refusal, from inside the window, brings the alert count to 2.
    dialogs.scripts.push_back([&](QDialog&) {
        DialNumber("777");
        refusedInWindow = platform.sound.alerts == 2 && serial.isOpen();
        return 0;
    });
    DialNumber("5");
    EXPECT_TRUE(refusedInProbe);
    EXPECT_TRUE(refusedInWindow);
    EXPECT_EQ(platform.sound.alerts, 2);
    EXPECT_TRUE(dialogs.messages.empty());
    const QByteArray expected = kReset + Dialled("5") + kHangUp;
    EXPECT_TRUE(answering.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(answering.received(), expected);
    EXPECT_EQ(silent.received(), kReset);
    expectPortsFree();

    // Once over, the next dial goes through.
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("6");
    EXPECT_TRUE(seen.shown);
    // The simulated device keeps every byte from both calls, so the new bytes are expected after
    // the first call's.
    EXPECT_TRUE(answering.waitForReceived(expected + kReset + Dialled("6") + kHangUp, kPatienceMs));
}

TEST_F(DialTest, DialingWindowClosesByItsTimerOrItsCloseBox) {
    ModemSim& sim = modem(1, Answer::Ok);
    app().Settings.ModemPort = 1;
    Seen byTimer;
    dialogs.scripts.push_back([&](QDialog& d) {
        auto& form = dynamic_cast<DiallingWindow&>(d);
        // The 15 seconds, driven quickly.
        EXPECT_EQ(form.closeTimer->interval(), 15000);
        EXPECT_TRUE(form.closeTimer->isActive());
        form.closeTimer->start(50);
        byTimer.closedByItself = QTest::qWaitFor([&d] { return !d.isVisible(); }, kPatienceMs);
        byTimer.closeRequested = form.closeRequested;
        return 0;
    });
    DialNumber("1");
    EXPECT_TRUE(byTimer.closedByItself);
    EXPECT_FALSE(byTimer.closeRequested);

    Seen byCloseBox;
    dialogs.scripts.push_back([&](QDialog& d) {
        auto& form = dynamic_cast<DiallingWindow&>(d);
        form.close();
        byCloseBox.closedByItself = !d.isVisible();
        byCloseBox.closeRequested = form.closeRequested;
        return 0;
    });
    DialNumber("2");
    EXPECT_TRUE(byCloseBox.closedByItself);
    EXPECT_TRUE(byCloseBox.closeRequested);

    // Both calls went to the same COM 1 device, so its bytes hold both full calls in order.
    const QByteArray expected = kReset + Dialled("1") + kHangUp + kReset + Dialled("2") + kHangUp;
    EXPECT_TRUE(sim.waitForReceived(expected, kPatienceMs));
    EXPECT_EQ(sim.received(), expected);
    expectNoMessage();
    expectPortsFree();
}

TEST_F(DialTest, WithoutAModemTheDesktopsPhoneAppTakesTheNumberButNeverAChosenPort) {
    // With a phone app present, the number is handed to it only when auto-find finds no device at
    // all. A chosen port with no modem, or a held modem, gives the modem messages instead.
    platform.tel.present = true;
    struct Case {
        const char* name;
        int modemPort;
        bool held;
        bool handedOver;
    } cases[] = {
        {"auto-find, no modem", 0, false, true},
        {"chosen port, no modem", 4, false, false},
        {"auto-find, the modem held elsewhere", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing sims removes the previous case's simulated devices before the next case starts.
        sims.clear();
        dialogs.messages.clear();
        dialogs.alertsBefore.clear();
        platform.sound.alerts = 0;
        platform.tel.opened.clear();
        if (c.held) {
            ASSERT_TRUE(modem(1, Answer::Ok).holdWithQtSerialPort());
        }
        app().Settings.ModemPort = int16_t(c.modemPort);
        // The first argument is the modem's dial string and the second the number as given. The
        // tel: link is made from the second, for example "+44 20 7946 0000" becomes
        // "tel:+442079460000".
        DialNumber("00442079460000", "+44 20 7946 0000");
        if (c.handedOver) {
            EXPECT_EQ(platform.tel.opened, QStringList{"tel:+442079460000"});
            expectNoMessage();
        } else {
            EXPECT_TRUE(platform.tel.opened.isEmpty());
            expectMessage(c.held ? " The modem is engaged! " : " Can't find a modem! ");
        }
        for (const auto& sim : sims) sim->release();
        expectPortsFree();
    }
}

// Each case passes DialableNumber(given) for the modem and given itself as the second argument,
// and the expected links follow the given text. "9,234 234 2345" loses its comma and spaces, "#"
// becomes "%23", brackets and dashes go, and an existing "tel:" with ";ext=42" is kept. An empty
// number or a lone "+" hands over nothing.
TEST_F(DialTest, ThePhoneAppGetsTheNumberAsGivenNeverTheModemsForm) {
    platform.tel.present = true;
    app().Settings.ModemPort = 0;
    struct Case {
        const char* given;
        const char* uri; // nullptr: nothing handed over, the modem's message shown
    } cases[] = {
        {"+44 20 7946 0000", "tel:+442079460000"},
        {"9,234 234 2345", "tel:92342342345"},
        {"*31#0123", "tel:*31%230123"},
        {"(01) 234-567", "tel:01234567"},
        {"tel:+1-212-555-0101;ext=42", "tel:+12125550101;ext=42"},
        {"", nullptr},
        {"+", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        dialogs.messages.clear();
        dialogs.alertsBefore.clear();
        platform.sound.alerts = 0;
        platform.tel.opened.clear();
        DialNumber(DialableNumber(c.given), c.given);
        if (c.uri) {
            EXPECT_EQ(platform.tel.opened, QStringList{c.uri});
            expectNoMessage();
        } else {
            EXPECT_TRUE(platform.tel.opened.isEmpty());
            expectMessage(" Can't find a modem! ");
        }
    }
    // Checked once after all cases; no simulated device was made in this test.
    expectPortsFree();
}

// After the dial commands the device keeps sending. The port's waiting bytes must never pass
// kSerialInputCap, and the call must still end with the hang-up.
TEST_F(DialTest, ADeviceThatKeepsSendingDuringTheCallIsHeldBackNotKept) {
    ModemSim& sim = modem(1, Answer::Ok);
    sim.setFloodAfterDial(true);
    app().Settings.ModemPort = 1;
    // Far more than any modem says: a port that keeps it all grows without end.
    constexpr qint64 kFar = 32 << 20;
    qint64 mostWaiting = 0;
    dialogs.scripts.push_back([&](QDialog&) {
        // The window's events run until the device can send no more, or has
        // sent far more than the port may keep.
        while (sim.floodBlocked() < 100 && sim.flooded() < kFar && serial.isOpen()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            mostWaiting = std::max(mostWaiting, serial.bytesWaiting());
        }
        return 0;
    });
    DialNumber("5551234");
    EXPECT_GT(sim.flooded(), 0);
    EXPECT_LT(sim.flooded(), kFar);
    EXPECT_LE(mostWaiting, kSerialInputCap);
    EXPECT_TRUE(sim.waitForReceived(kHangUp, kPatienceMs));
    EXPECT_TRUE(sim.received().startsWith(kReset + Dialled("5551234")));
    expectNoMessage();
    expectPortsFree();

    // The next call finds the modem as ever.
    sim.setFloodAfterDial(false);
    Seen seen;
    answerPhoneForm(seen);
    DialNumber("42");
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(sim.waitForReceived(Dialled("42") + kHangUp, kPatienceMs));
    expectNoMessage();
    expectPortsFree();
}
