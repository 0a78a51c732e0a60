// The stored records, byte for byte.
#include "model/Cp1252.h"
#include "model/Records.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

QByteArray Spaces(int n) {
    return QByteArray(n, ' ');
}

// A contact record written by hand, field by field at its offsets.
QByteArray HandMadeContact() {
    // The offsets in the comments add up: 4 + 3 × 60 = 184, 184 + 25 × 4 = 284, 284 + 25 × 60 =
    // 1784, and the record ends at 3284 + 1500 = 4784 bytes. Text fields are 60 bytes, and colours
    // are 32-bit little-endian.
    QByteArray b;
    b += Le32(0x00C0C0FF);          // 0 Color: pink
    b += Field("John Smith");       // 4 Name
    b += Field("555-1234");         // 64 Number
    b += Field("john@example.com"); // 124 Email
    for (int k = 0; k < 25; ++k)    // 184 ExtraColor
        b += Le32(k == 24 ? 0x00FF0000 : 0x00FFFFFF);
    for (int k = 0; k < 25; ++k) // 284 ExtraName
        b += k == 3 ? Field("Office") : Spaces(60);
    for (int k = 0; k < 25; ++k) // 1784 ExtraNumber
        b += k == 24 ? Field("999") : Spaces(60);
    for (int k = 0; k < 25; ++k) // 3284 ExtraEmail
        b += k == 0 ? Field("a@b.c") : Spaces(60);
    return b;
}

} // namespace

TEST(ContactRecord, ReadsAndWritesTheHandMadeLayout) {
    const QByteArray bytes = HandMadeContact();
    ASSERT_EQ(bytes.size(), ContactRecord::kSize);
    // Spot checks of the offsets the layout fixes.
    EXPECT_EQ(bytes.mid(184 + 4 * 24, 4), Le32(0x00FF0000));
    EXPECT_EQ(bytes.mid(284 + 60 * 3, 6), QByteArray("Office"));
    EXPECT_EQ(bytes.mid(1784 + 60 * 24, 3), QByteArray("999"));
    EXPECT_EQ(bytes.mid(3284, 5), QByteArray("a@b.c"));

    // The blank record passed in supplies any bytes the input lacks (see the short-input test).
    const ContactRecord r = ContactRecord::fromBytes(bytes, BlankContact());
    EXPECT_EQ(r.Color, 0x00C0C0FF);
    EXPECT_EQ(FieldText(r.Name), "John Smith");
    EXPECT_EQ(FieldText(r.Number), "555-1234");
    EXPECT_EQ(FieldText(r.Email), "john@example.com");
    EXPECT_EQ(r.ExtraColor[24], 0x00FF0000);
    EXPECT_EQ(r.ExtraColor[0], 0x00FFFFFF);
    EXPECT_EQ(FieldText(r.ExtraName[3]), "Office");
    EXPECT_EQ(FieldText(r.ExtraNumber[24]), "999");
    EXPECT_EQ(FieldText(r.ExtraEmail[0]), "a@b.c");

    // Starting from the blank record, only the set fields differ. The blank's white colours and
    // spaces must match the hand-made padding for the bytes to compare equal.
    ContactRecord w = BlankContact();
    w.Color = 0x00C0C0FF;
    w.Name = MakeField("John Smith");
    w.Number = MakeField("555-1234");
    w.Email = MakeField("john@example.com");
    w.ExtraColor[24] = 0x00FF0000;
    w.ExtraName[3] = MakeField("Office");
    w.ExtraNumber[24] = MakeField("999");
    w.ExtraEmail[0] = MakeField("a@b.c");
    EXPECT_EQ(w.toBytes(), bytes);
}

TEST(ContactRecord, ShortInputIsCompletedFromTheBlankRecord) {
    const QByteArray full = HandMadeContact();
    const ContactRecord r = ContactRecord::fromBytes(full.left(100), BlankContact());
    EXPECT_EQ(r.Color, 0x00C0C0FF);
    EXPECT_EQ(FieldText(r.Name), "John Smith");
    // The number field is cut after 36 of its bytes; the rest is blank.
    EXPECT_EQ(FieldText(r.Number), "555-1234");
    // Email starts at byte 124, past the 100 given, so it comes whole from the blank record.
    EXPECT_EQ(r.Email, BlankField());
    EXPECT_EQ(r.ExtraColor[24], kWhite);
    // Whatever the input length, the record writes back at full size.
    EXPECT_EQ(r.toBytes().size(), ContactRecord::kSize);
}

TEST(ContactRecord, GarbageBytesSurviveARoundTrip) {
    QByteArray junk(ContactRecord::kSize, '\0');
    // Because 131 is odd, each run of 256 bytes takes every byte value. The round trip must keep
    // bytes that are not valid text exactly as read.
    for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 131 + 7) & 0xFF);
    EXPECT_EQ(ContactRecord::fromBytes(junk, BlankContact()).toBytes(), junk);
}

TEST(BlankRecords, AreWhiteAndSpaces) {
    // White colour, 180 spaces for the three main text fields, 25 white extra colours, then 4500
    // spaces for the 75 extra text fields.
    QByteArray expected = Le32(0x00FFFFFF) + Spaces(180);
    for (int k = 0; k < 25; ++k) expected += Le32(0x00FFFFFF);
    expected += Spaces(4500);
    EXPECT_EQ(BlankContact().toBytes(), expected);
    // A 60-byte name, two 16-bit zeros for Bold and Italic, and a white colour: 68 bytes.
    EXPECT_EQ(BlankGroupName().toBytes(), Spaces(60) + Le16(0) + Le16(0) + Le32(0x00FFFFFF));
}

TEST(GroupNameRecord, ReadsAndWritesTheHandMadeLayout) {
    // Bold and Italic are signed 16-bit and keep -1 as stored. FieldText keeps the leading blanks,
    // and FieldTextTrimmed drops them.
    const QByteArray bytes = Field("  Family") + Le16(1) + Le16(-1) + Le32(0x00FF8080);
    ASSERT_EQ(bytes.size(), GroupNameRecord::kSize);
    const GroupNameRecord r = GroupNameRecord::fromBytes(bytes, BlankGroupName());
    EXPECT_EQ(FieldText(r.Name), "  Family");
    EXPECT_EQ(FieldTextTrimmed(r.Name), "Family");
    EXPECT_EQ(r.Bold, 1);
    EXPECT_EQ(r.Italic, -1);
    EXPECT_EQ(r.Color, 0x00FF8080);
    EXPECT_EQ(r.toBytes(), bytes);
}

TEST(SettingsRecord, ReadsAndWritesTheHandMadeLayout) {
    // Two 32-bit positions and fourteen 16-bit fields make 36 bytes. The third field is reserved
    // and sits before the column groups.
    const QByteArray bytes = Le32(1500) + Le32(-300) + Le16(0) + Le16(7) + Le16(8) + Le16(9) +
                             Le16(1) + Le16(3) + Le16(5) + Le16(1) + Le16(0) + Le16(1) + Le16(0) +
                             Le16(1) + Le16(1) + Le16(0);
    ASSERT_EQ(bytes.size(), SettingsRecord::kSize);
    const SettingsRecord s = SettingsRecord::fromBytes(bytes);
    EXPECT_EQ(s.WindowTop, 1500);
    EXPECT_EQ(s.WindowLeft, -300);
    EXPECT_EQ(s.Column1Group, 7);
    EXPECT_EQ(s.Column2Group, 8);
    EXPECT_EQ(s.Column3Group, 9);
    EXPECT_EQ(s.HelpOff, 1);
    EXPECT_EQ(s.ModemPort, 3);
    EXPECT_EQ(s.FunctionKey, 5);
    EXPECT_EQ(s.EdgeTop, 1);
    EXPECT_EQ(s.EdgeBottom, 0);
    EXPECT_EQ(s.EdgeLeft, 1);
    EXPECT_EQ(s.EdgeRight, 0);
    EXPECT_EQ(s.AutoMinimize, 1);
    EXPECT_EQ(s.LargeNotesFont, 1);
    EXPECT_EQ(s.DataLocation, 0);
    EXPECT_EQ(s.toBytes(), bytes);
}

TEST(TextField, StoresAndReadsText) {
    struct Case {
        QString text;
        QByteArray stored; // the first bytes of the field; the rest are spaces
        QString read;
    } cases[] = {
        {"", "", ""},
        {"Anna", "Anna", "Anna"},
        {"  lead and trail  ", "  lead and trail", "  lead and trail"},
        {QString(60, 'x'), QByteArray(60, 'x'), QString(60, 'x')},
        {QString(61, 'y'), QByteArray(60, 'y'), QString(60, 'y')},
        {QString::fromUtf8("Zoë €5"),
         "Zo\xEB \x80"
         "5",
         QString::fromUtf8("Zoë €5")},
        {QString::fromUtf8("日本 Ω"), "?? ?", "?? ?"},
        {QString::fromUtf8("a😀b"), "a?b", "a?b"},
    };
    for (const Case& c : cases) {
        const TextField f = MakeField(c.text);
        // A field is exactly 60 bytes: Windows-1252 text cut at 60 and padded with spaces.
        // Trailing spaces are dropped on read, so an empty field reads back as "".
        const QByteArray raw(f.data(), 60);
        EXPECT_EQ(raw.left(c.stored.size()), c.stored) << c.text.toStdString();
        EXPECT_EQ(raw.mid(c.stored.size()), Spaces(60 - int(c.stored.size())))
            << c.text.toStdString();
        // Characters the code page lacks read back as "?". The emoji's two UTF-16 units become a
        // single "?", as in "a?b".
        EXPECT_EQ(FieldText(f), c.read) << c.text.toStdString();
    }
}

TEST(Cp1252, EveryByteDecodesAndEncodesBack) {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    // Every byte decodes to one character. The undefined 0x81 passes through as U+0081, so
    // encoding returns all 256 bytes.
    const QString text = DecodeCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    EXPECT_EQ(text[0x81], QChar(0x81)); // undefined in the code page
    EXPECT_EQ(EncodeCp1252(text), all);
}

TEST(Cp1252, KeepsExactlyTheCharactersTheCodePageHolds) {
    const struct {
        QString text;
        QString kept;
    } cases[] = {
        {QStringLiteral("Ann Lee, 555-0101 #2"), QStringLiteral("Ann Lee, 555-0101 #2")},
        {QStringLiteral("Zoë € “Š” ÿ"), QStringLiteral("Zoë € “Š” ÿ")},
        {QString(QChar(0x81)), QString(QChar(0x81))}, // undefined byte, read back as itself
        {QStringLiteral("Ann 中 Lee"), QStringLiteral("Ann  Lee")},
        {QStringLiteral("a😀b"), QStringLiteral("ab")},
        {QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral("Ж ✓ ł"), QStringLiteral("  ")},
    };
    for (const auto& c : cases) {
        // Unlike storing in a field, KeepCp1252 drops characters the code page lacks instead of
        // writing "?". A lone surrogate is dropped, and a full pair is dropped whole.
        EXPECT_EQ(KeepCp1252(c.text), c.kept) << c.text.toStdString();
        // What is kept is stored without a "?".
        EXPECT_EQ(DecodeCp1252(EncodeCp1252(c.kept)), c.kept) << c.text.toStdString();
    }
    EXPECT_TRUE(Cp1252CanHold(U'\u20AC'));
    EXPECT_FALSE(Cp1252CanHold(U'\u4E2D'));
    EXPECT_FALSE(Cp1252CanHold(U'\U0001F600'));
}

TEST(Palette, KnowsItsFifteenColours) {
    // IsPaletteColor returns 1 or 0. Values with the high byte set, and -1, are outside the
    // palette.
    EXPECT_EQ(Palette.size(), 15u);
    EXPECT_EQ(Palette[0], 0x00FFFFFF);
    EXPECT_EQ(Palette[5], 0x008080FF);
    EXPECT_EQ(Palette[14], 0x00FF0000);
    for (int32_t c : Palette) EXPECT_EQ(IsPaletteColor(c), 1);
    for (int32_t c : {0x00123456, 0x00800080, 0, -1, 0x01FFFFFF}) EXPECT_EQ(IsPaletteColor(c), 0);
}
