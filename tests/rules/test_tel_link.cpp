// Numbers from tel: and callto: links and from the command line: what gets
// through to the modem, and what is refused.
#include "rules/ModemProtocol.h"
#include "rules/TelLink.h"
#include "storage/LinkSettings.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tw;

TEST(TelLink, OnlyDialableCharactersEverReachTheModem) {
    struct Case {
        const char* input;
        const char* dialable; // nullptr: refused
    } cases[] = {
        // RFC 3966 examples and what browsers hand over.
        {"tel:+1-201-555-0123", "0012015550123"},
        {"tel:+44 20 7946 0000", "00442079460000"},
        {"tel:+44%2020%207946%200000", "00442079460000"},
        {"TEL:+358-555-1234567", "003585551234567"},
        {"tel:7042;phone-context=example.com", "7042"},
        {"tel:863-1234;phone-context=+1-914-555", "8631234"},
        {"tel:+1-212-555-0101;ext=42", "0012125550101,42"},
        {"tel:(01)%20234-567", "01234567"},
        {"tel:*31#0123", "*31#0123"},
        {"callto:+442079460000", "00442079460000"},
        {"callto://+442079460000/", "00442079460000"},
        // The command line's own form.
        {"(01) 234-567", "01234567"},
        {"012,345", "012,345"},
        {"+49.30.1234", "0049301234"},
        // Refused: letters, a second plus, controls, commands, nothing at all.
        {"tel:1-800-FLOWERS", nullptr},
        {"12;ATH", nullptr},
        {"tel:+44+20", nullptr},
        {"tel:0123%0D%0AATH", nullptr},
        {"tel:0123\rATZ", nullptr},
        {"tel:0123;ext=9%0D", nullptr},
        {"tel:", nullptr},
        {"tel:;ext=12", nullptr},
        {"tel:---", nullptr},
        {"tel:$(reboot)", nullptr},
        {"tel:0123`id`", nullptr},
        {"tel:０１２３", nullptr}, // full-width digits are no modem digits
        {"sip:alice@example.org", nullptr},
        {"tel:012345678901234567890123456789012345678901", nullptr},
    };
    for (const Case& c : cases) {
        QString why;
        const std::optional<QString> got =
            DialableFromLink(QString::fromUtf8(c.input), QStringLiteral("00"), &why);
        if (c.dialable) {
            ASSERT_TRUE(got.has_value()) << c.input << ": " << why.toStdString();
            EXPECT_EQ(*got, QString::fromLatin1(c.dialable)) << c.input;
        } else {
            EXPECT_FALSE(got.has_value()) << c.input << " gave " << got->toStdString();
            EXPECT_FALSE(why.isEmpty()) << c.input;
        }
    }
}

TEST(TelLink, ThePlusBecomesTheUsersPrefix) {
    EXPECT_EQ(DialableFromLink("tel:+1-201-555-0123", "011", nullptr), "01112015550123");
    for (const char* p : {"00", "011", "0011"}) EXPECT_TRUE(ValidInternationalPrefix(p)) << p;
    for (const char* p : {"", "+", "0a", "1234567", " 00"})
        EXPECT_FALSE(ValidInternationalPrefix(p)) << p;
    EXPECT_TRUE(IsTelLink("Tel:1"));
    EXPECT_TRUE(IsTelLink("CALLTO:1"));
    EXPECT_FALSE(IsTelLink("telephone:1"));
}

TEST(TelLink, ThePrefixIsKeptApartFromTheSettingsFile) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    EXPECT_EQ(InternationalPrefix(folder), "00");
    EXPECT_TRUE(SetInternationalPrefix(folder, "011"));
    EXPECT_EQ(InternationalPrefix(folder), "011");
    EXPECT_FALSE(SetInternationalPrefix(folder, "+1"));
    EXPECT_EQ(InternationalPrefix(folder), "011");
    EXPECT_FALSE(QFileInfo::exists(folder + "Dial.ini"));
    tw::test::WriteBytes(folder + "Links.ini", "[Dialling]\nInternationalPrefix=0ATZ\n");
    EXPECT_EQ(InternationalPrefix(folder), "00");
}

TEST(TelLink, EdgesDialNothingWrong) {
    struct Case {
        QString input;
        const char* dialable; // nullptr: refused
    } cases[] = {
        // A "+" or a pause alone is no number, also once "+" would be "00".
        {"tel:+", nullptr},
        {"tel:+()", nullptr},
        {"tel:+-.", nullptr},
        {"tel:,", nullptr},
        {"tel:,,,", nullptr},
        {"tel:*#", nullptr},
        {"+", nullptr},
        {",", nullptr},
        {"tel:+;ext=12", nullptr},
        // One extension only; an extension needs a digit.
        {"tel:12;ext=3;ext=4", nullptr},
        {"tel:12;EXT=3;ext=4", nullptr},
        {"tel:12;ext=;ext=4", nullptr},
        {"tel:12;ext=,", nullptr},
        {"tel:12;ext=+3", nullptr},
        {"tel:12;ext=3;phone-context=x", "12,3"},
        {"tel:12;ext=", "12"},
        // A "+" after the first digit is refused, never turned into the prefix.
        {"tel:44+20", nullptr},
        {"44+20", nullptr},
        {"tel:(0)+44", nullptr},
        {"tel:(+44) 20", "004420"},
        {"tel:,+44", nullptr},
        // A NUL is never a dialable character, in a link or as it is.
        {QString::fromLatin1("tel:12\0"
                             "34",
                             9),
         nullptr},
        {QString::fromLatin1("12\0"
                             "34",
                             5),
         nullptr},
        {QString::fromLatin1("tel:12%00", 9), nullptr},
        // A pause with digits stays.
        {"tel:9,123", "9,123"},
    };
    for (const Case& c : cases) {
        QString why;
        const std::optional<QString> got = DialableFromLink(c.input, QStringLiteral("00"), &why);
        const std::string shown = c.input.toUtf8().replace('\0', "\\0").toStdString();
        if (c.dialable) {
            ASSERT_TRUE(got.has_value()) << shown << ": " << why.toStdString();
            EXPECT_EQ(*got, QString::fromLatin1(c.dialable)) << shown;
        } else {
            EXPECT_FALSE(got.has_value()) << shown << " gave " << got->toStdString();
            EXPECT_FALSE(why.isEmpty()) << shown;
        }
    }
    // The one rule every path shares.
    EXPECT_FALSE(IsDialableChar(QChar(0)));
    EXPECT_EQ(DialableNumber(QString::fromLatin1("1\0"
                                                 "2",
                                                 3)),
              "12");
}

TEST(TelLink, AnotherPhoneProgramGetsTheNumberAsGiven) {
    struct Case {
        const char* given;
        const char* uri; // nullptr: nothing to hand over
    } cases[] = {
        {"+44 20 7946 0000", "tel:+442079460000"},
        {"+44 (20) 7946-0000", "tel:+442079460000"},
        {"(01) 234-567", "tel:01234567"},
        {"9,234 234 2345", "tel:92342342345"},
        {"*31#0123", "tel:*31%230123"},
        {"#21#", "tel:%2321%23"},
        {"1-800-FLOWERS", "tel:1800"},
        {"  0123  ", "tel:0123"},
        {"0+44", "tel:044"},
        {"tel:+44%2020%207946%200000", "tel:+442079460000"},
        {"tel:+1-212-555-0101;ext=42", "tel:+12125550101;ext=42"},
        {"TEL:+1-212-555-0101;EXT=4-2", "tel:+12125550101;ext=42"},
        {"tel:7042;phone-context=example.com", "tel:7042"},
        {"callto://+442079460000/", "tel:+442079460000"},
        {"tel:*31%230123", "tel:*31%230123"},
        {"", nullptr},
        {"   ", nullptr},
        {"+", nullptr},
        {",,", nullptr},
        {"tel:+;ext=12", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> got = TelUriToHandOver(QString::fromUtf8(c.given));
        if (c.uri) {
            ASSERT_TRUE(got.has_value()) << c.given;
            EXPECT_EQ(*got, QString::fromLatin1(c.uri)) << c.given;
            // What it builds, it builds again unchanged: the running copy
            // checks a URI that comes over its socket this way.
            EXPECT_EQ(TelUriToHandOver(*got), got) << c.given;
        } else {
            EXPECT_FALSE(got.has_value()) << c.given << " gave " << got->toStdString();
        }
    }
}
