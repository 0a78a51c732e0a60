// The dialler's protocol: the port range, the command bytes, what counts as
// an answer, and the search for the modem over made-up serial ports. The
// same against the modem simulator through the real serial port is in
// tests/comms/test_dial.cpp.
#include "rules/ModemProtocol.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

using namespace tw;
using Open = SerialPort::OpenResult;

namespace {

// The reset bytes every probe is expected to write before it looks for a reply.
const QByteArray kReset = "ATV1Q0Z0\r\n";

// A port whose next probe gets the given pieces, one per read, so a reply split across reads can
// be tested.
TestSerialPort::Port Answering(std::vector<QByteArray> pieces) {
    TestSerialPort::Port p;
    p.answers.push_back(std::move(pieces));
    return p;
}

// A default port, which the tests use as one that opens and never replies.
TestSerialPort::Port Silent() {
    return {};
}

// A port whose open returns the given result, such as engaged or failed.
TestSerialPort::Port Opening(Open result) {
    TestSerialPort::Port p;
    p.opens = result;
    return p;
}

} // namespace

TEST(DialPortRange, ChosenPortAloneOrComOneToSixteen) {
    struct Case {
        int modemPort;
        int first;
        int last;
    } cases[] = {{0, 1, 16}, {1, 1, 1}, {3, 3, 3}, {7, 7, 7}, {8, 1, 16}, {-1, 1, 16}};
    for (const Case& c : cases) {
        const PortRange r = DialPortRange(c.modemPort);
        EXPECT_EQ(r.first, c.first) << c.modemPort;
        EXPECT_EQ(r.last, c.last) << c.modemPort;
        EXPECT_EQ(r.chosen(), c.modemPort >= 1 && c.modemPort <= 7) << c.modemPort;
    }
}

TEST(DialCommands, BytesAsThePartGivesThem) {
    EXPECT_EQ(ModemResetCommand(), kReset);
    EXPECT_EQ(DialCommand("12,34"), QByteArray("ATDT12,34;\r\n"));
    // An empty number still gives the dial command with nothing between ATDT and the semicolon.
    EXPECT_EQ(DialCommand(""), QByteArray("ATDT;\r\n"));
    EXPECT_EQ(DialCommand("*31#0123456789"), QByteArray("ATDT*31#0123456789;\r\n"));
    // The hang-up command ends in a bare CR, unlike reset and dial, which end in CRLF.
    EXPECT_EQ(HangUpCommand(), QByteArray("ATH\r"));
}

TEST(ReplyHoldsOk, OkAnywhereInTheReplyAndNothingElse) {
    struct Case {
        QByteArray reply;
        bool ok;
    } cases[] = {
        {"OK\r\n", true},
        {"\r\nOK\r\n", true},
        {"ATV1Q0Z0\r\r\nOK\r\n", true}, // the modem's echo first
        {"OK", true},
        {"", false},
        {"O", false},
        {"K\r\n", false},
        {"ok\r\n", false},
        {"\r\nERROR\r\n", false},
        {"\xff\x13~$GPGGA,,,,,,0,00,,,M,,M,,*66\r\n", false},
    };
    // OK must appear in capitals and whole. The echo before it does not matter, but "ok", a lone O
    // or a lone K does not count.
    for (const Case& c : cases) EXPECT_EQ(ReplyHoldsOk(c.reply), c.ok) << c.reply.toStdString();
}

TEST(FindModem, AutoFindTakesTheFirstPortThatAnswers) {
    TestSerialPort serial;
    serial.ports[1] = Silent();
    serial.ports[2] = Answering({"OK\r\n"});
    serial.ports[3] = Answering({"OK\r\n"});
    const ModemChoice c = FindModem(serial, DialPortRange(0));
    EXPECT_EQ(c.port, 2);
    EXPECT_TRUE(c.answered);
    EXPECT_FALSE(c.engaged);
    EXPECT_TRUE(serial.isOpen());
    // Before each port the search closes, then selects, opens and clears. Port 1 is probed and
    // given up. Port 2 answers and is left open, so port 3 is never written.
    EXPECT_EQ(serial.calls, QStringList({"close", "select 1", "open 1", "clear", "close",
                                         "select 2", "open 2", "clear"}));
    EXPECT_EQ(serial.ports[1].written, kReset);
    EXPECT_EQ(serial.ports[2].written, kReset);
    EXPECT_EQ(serial.ports[3].written, QByteArray());
}

TEST(FindModem, ReplyInPiecesIsCollected) {
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
        bool found;
    } cases[] = {
        {"whole", {"OK\r\n"}, true},
        {"O then K", {"O", "K\r\n"}, true},
        {"byte by byte", {"\r", "\n", "O", "K", "\r", "\n"}, true},
        {"after the echo", {"ATV1Q0Z0\r", "\r\nO", "K\r\n"}, true},
        {"after a long noise", {QByteArray(1000, '~'), QByteArray(1000, '~') + "O", "K"}, true},
        {"garbage", {"\xff\x13~$GPGGA,,,,,,0,00,,,M,,M,,*66\r\n"}, false},
        {"an error", {"\r\nERROR\r\n"}, false},
        {"O alone", {"O"}, false},
    };
    // Pieces are gathered across reads until OK shows. That holds even after 2000 bytes of noise,
    // while a lone O stays a miss. A miss gives port 0 with the port closed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSerialPort serial;
        serial.ports[1] = Answering(c.pieces);
        const ModemChoice m = FindModem(serial, DialPortRange(0));
        EXPECT_EQ(m.port, c.found ? 1 : 0);
        EXPECT_EQ(m.answered, c.found);
        EXPECT_EQ(serial.isOpen(), c.found);
    }
}

TEST(FindModem, ChosenPortIsUsedEvenWhenSilentButNotWhenItCannotOpen) {
    struct Case {
        const char* name;
        TestSerialPort::Port port;
        int expectedPort;
        bool engaged;
    } cases[] = {
        {"silent", Silent(), 3, false},
        {"garbage", Answering({"$GPGGA,,*66\r\n"}), 3, false},
        {"answering", Answering({"OK\r\n"}), 3, false},
        {"held by another program", Opening(Open::Engaged), 0, true},
        {"no device", Opening(Open::Failed), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSerialPort serial;
        serial.ports[3] = c.port;
        serial.ports[1] = Answering({"OK\r\n"}); // never tried
        // A chosen port is kept even when silent or sending garbage, and the search never falls
        // back to port 1. If the chosen port cannot open, the result is 0, and engaged says
        // whether another program held it.
        const ModemChoice m = FindModem(serial, DialPortRange(3));
        EXPECT_EQ(m.port, c.expectedPort);
        EXPECT_EQ(m.engaged, c.engaged);
        EXPECT_EQ(serial.isOpen(), c.expectedPort != 0);
        EXPECT_FALSE(serial.calls.contains("select 1"));
        EXPECT_EQ(serial.ports[1].written, QByteArray());
    }
}

TEST(FindModem, EngagedOnlyCountsWhenNoPortAnswers) {
    {
        TestSerialPort serial;
        serial.ports[1] = Opening(Open::Engaged);
        serial.ports[5] = Silent();
        const ModemChoice m = FindModem(serial, DialPortRange(0));
        // The only port that opens at all, port 5, stays silent. So nothing is found and engaged
        // picks the failure text.
        EXPECT_EQ(m.port, 0);
        EXPECT_TRUE(m.engaged);
        EXPECT_FALSE(serial.isOpen());
        EXPECT_EQ(ModemFailureText(m.engaged), " The modem is engaged! ");
        // Every port of the range was tried, in order.
        QStringList opens;
        for (const QString& call : serial.calls)
            if (call.startsWith("open")) opens << call;
        QStringList expected;
        // The engaged port does not stop the search: all sixteen ports are opened in order, 1 to
        // 16.
        for (int p = 1; p <= 16; ++p) expected << QStringLiteral("open %1").arg(p);
        EXPECT_EQ(opens, expected);
    }
    {
        TestSerialPort serial;
        serial.ports[1] = Opening(Open::Engaged);
        serial.ports[2] = Answering({"OK\r\n"});
        const ModemChoice m = FindModem(serial, DialPortRange(0));
        EXPECT_EQ(m.port, 2);
        // engaged stays set even though port 2 answered and was chosen. It only matters for the
        // failure text when no port answers.
        EXPECT_TRUE(m.engaged);
    }
    {
        TestSerialPort serial;
        // With no ports configured, nothing opens, so engaged is false and the text is the
        // not-found one.
        const ModemChoice m = FindModem(serial, DialPortRange(0));
        EXPECT_EQ(m.port, 0);
        EXPECT_FALSE(m.engaged);
        EXPECT_EQ(ModemFailureText(m.engaged), " Can't find a modem! ");
    }
}

TEST(FindModem, PortThatVanishesDuringTheProbeIsSkipped) {
    TestSerialPort serial;
    serial.ports[1] = Answering({"OK\r\n"});
    // Port 1 vanishes after its first write, the reset, so its probe fails and the search moves on
    // to port 2.
    serial.ports[1].vanishAfterWrites = 1;
    serial.ports[2] = Answering({"OK\r\n"});
    ModemChoice m = FindModem(serial, DialPortRange(0));
    EXPECT_EQ(m.port, 2);

    TestSerialPort chosen;
    chosen.ports[1] = Silent();
    chosen.ports[1].vanishAfterWrites = 1;
    // Unlike a silent chosen port, a chosen port that vanishes is not kept: the result is 0 and it
    // is left closed.
    m = FindModem(chosen, DialPortRange(1));
    EXPECT_EQ(m.port, 0);
    EXPECT_FALSE(chosen.isOpen());
}

TEST(FindModem, ProbeWritesTheResetAndWaitsOnThePort) {
    TestSerialPort serial;
    serial.ports[1] = Answering({"O", "K"});
    serial.selectPort(1);
    ASSERT_EQ(serial.open(), Open::Ok);
    // The OK split into two reads is collected into Answered, and the reset bytes are the only
    // bytes written.
    EXPECT_EQ(ProbeModem(serial, 100), ProbeResult::Answered);
    EXPECT_EQ(serial.ports[1].written, kReset);

    // An empty answer makes the next probe hear nothing: Silent, with the port left open.
    serial.ports[1].answers.push_back({});
    EXPECT_EQ(ProbeModem(serial, 100), ProbeResult::Silent);
    EXPECT_TRUE(serial.isOpen());

    serial.close();
    // Probing a closed port gives Failed rather than Silent.
    EXPECT_EQ(ProbeModem(serial, 100), ProbeResult::Failed);
}

TEST(DialCommands, DialTwiceThenHangUpAndClose) {
    TestSerialPort serial;
    serial.ports[2] = Silent();
    serial.selectPort(2);
    ASSERT_EQ(serial.open(), Open::Ok);
    // One call writes the dial command twice, as the written bytes and the count of three writes
    // with the hang-up show.
    EXPECT_TRUE(SendDialCommand(serial, "12,34"));
    HangUpAndClose(serial);
    EXPECT_FALSE(serial.isOpen());
    EXPECT_EQ(serial.ports[2].written, "ATDT12,34;\r\nATDT12,34;\r\nATH\r");
    EXPECT_EQ(serial.ports[2].writes, 3);

    // A port that has gone takes nothing and is only closed.
    EXPECT_FALSE(SendDialCommand(serial, "1"));
    HangUpAndClose(serial);
    EXPECT_EQ(serial.ports[2].writes, 3);
}

TEST(DialableNumber, KeepsOnlyDigitsCommasHashAndStarInTheirOrder) {
    struct Case {
        const char16_t* shown;
        const char* dialled;
    } cases[] = {
        // From the board.
        {u"(01) 234-567 ext. 8", "012345678"},
        {u"CALL ME", ""},
        {u"0,,123#", "0,,123#"},
        {u"+44 20 7946 0958", "442079460958"},
        // From the editor.
        {u"(234) 234 2345", "2342342345"},
        {u"234-234-2345", "2342342345"},
        {u"9,234 234 2345", "9,2342342345"},
        {u"   ", ""},
        {u"  *67 555.0101 ", "*675550101"},
        {u"", ""},
        // Digits of other scripts are no modem's digits.
        {u"\uff11\uff12 \u0663", ""},
    };
    // Only ASCII digits, comma, hash and star are kept, in order. Plus signs, letters, spaces,
    // brackets, dots and dashes go, so "+44 20 7946 0958" becomes "442079460958". Digits of other
    // scripts are dropped as well.
    for (const Case& c : cases) {
        const QString shown = QString::fromUtf16(c.shown);
        EXPECT_EQ(DialableNumber(shown), QString::fromLatin1(c.dialled)) << shown.toStdString();
    }
}
