// Numbers from tel: and callto: links and from the command line: what gets
// through to the modem, and what is refused.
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
