// "Dial.ini": defaults, repairs and the off-screen check.
#include "storage/Settings.h"
#include "support/Fixtures.h"

using namespace tw;
using namespace tw::test;

namespace {

// Each test writes "Dial.ini" in the data folder and loads it through the same routine the program
// uses.
class SettingsTest : public DataTest {
  protected:
    QString ini() const { return data(QStringLiteral("Dial.ini")); }
    // A settings file holding rec, with one 16-bit field at `offset` replaced.
    void Store(SettingsRecord rec) { WriteBytes(ini(), rec.toBytes()); }
    // Values every repair leaves alone: columns 0, 1 and 2, function key 1 and data location 1.
    // Storing this record and loading it changes nothing.
    static SettingsRecord Valid() {
        SettingsRecord s;
        s.Column2Group = 1;
        s.Column3Group = 2;
        s.FunctionKey = 1;
        s.DataLocation = 1;
        return s;
    }
};

} // namespace

TEST_F(SettingsTest, NewFileGetsTheDefaults) {
    EXPECT_TRUE(LoadSettingsOrExit().firstStart);
    // Twelve zero bytes (the position, the reserved field and column 1 = 0), then columns 2 and 3
    // = 1 and 2, then 18 zero bytes and data location 1: 36 bytes. The function key is 0 on disk.
    const QByteArray expected =
        QByteArray(12, '\0') + Le16(1) + Le16(2) + QByteArray(18, '\0') + Le16(1);
    EXPECT_EQ(ReadBytes(ini()), expected);
    EXPECT_EQ(app().Settings.FunctionKey, 1); // repaired in memory only
    EXPECT_EQ(app().Settings.DataLocation, 1);
}

TEST_F(SettingsTest, ExistingFileIsNotAFirstRun) {
    Store(Valid());
    EXPECT_FALSE(LoadSettingsOrExit().firstStart);
    EXPECT_EQ(app().Settings, Valid());
}

TEST_F(SettingsTest, OutOfRangeFieldsAreRepaired) {
    struct Case {
        // Pointers to members let one table cover every 16-bit field. Function key accepts 1..12,
        // else 1; groups 0..99, else 0, 1 or 2 by column; data location 0 or 1, else 1; modem port
        // 0..7, else 0; flags 0 or 1, else 0; reserved becomes 0.
        int16_t SettingsRecord::*field;
        int16_t stored;
        int16_t read;
    } cases[] = {
        {&SettingsRecord::FunctionKey, 13, 1},   {&SettingsRecord::FunctionKey, 12, 12},
        {&SettingsRecord::FunctionKey, 0, 1},    {&SettingsRecord::FunctionKey, 2, 2},
        {&SettingsRecord::Column1Group, 100, 0}, {&SettingsRecord::Column1Group, -1, 0},
        {&SettingsRecord::Column1Group, 99, 99}, {&SettingsRecord::Column2Group, 100, 1},
        {&SettingsRecord::Column2Group, -7, 1},  {&SettingsRecord::Column3Group, 300, 2},
        {&SettingsRecord::DataLocation, 2, 1},   {&SettingsRecord::DataLocation, -1, 1},
        {&SettingsRecord::DataLocation, 0, 0},   {&SettingsRecord::ModemPort, 8, 0},
        {&SettingsRecord::ModemPort, 7, 7},      {&SettingsRecord::ModemPort, -1, 0},
        {&SettingsRecord::HelpOff, 2, 0},        {&SettingsRecord::HelpOff, 1, 1},
        {&SettingsRecord::EdgeTop, 2, 0},        {&SettingsRecord::EdgeBottom, -1, 0},
        {&SettingsRecord::EdgeLeft, 1, 1},       {&SettingsRecord::EdgeRight, 9, 0},
        {&SettingsRecord::AutoMinimize, 5, 0},   {&SettingsRecord::LargeNotesFont, -2, 0},
        {&SettingsRecord::Reserved, 5, 0},
    };
    for (const Case& c : cases) {
        SettingsRecord s = Valid();
        s.*c.field = c.stored;
        Store(s);
        LoadSettingsOrExit();
        EXPECT_EQ(app().Settings.*c.field, c.read) << "stored " << c.stored;
        // The repair reaches the file only with the next save.
        EXPECT_EQ(SettingsRecord::fromBytes(ReadBytes(ini())).*c.field, c.stored);
    }
}

TEST_F(SettingsTest, TwoColumnsMayShowTheSameGroupAfterARepair) {
    SettingsRecord s = Valid();
    s.Column1Group = 1;
    // Column 2 falls back to its default of 1 without checking column 1, so both columns show
    // group 1.
    s.Column2Group = 100;
    Store(s);
    LoadSettingsOrExit();
    EXPECT_EQ(app().Settings.Column1Group, 1);
    EXPECT_EQ(app().Settings.Column2Group, 1);
}

// Unlike the range repairs, an off-screen window is written back to the file at once. A left of
// 20000 lies past the 15360-twip width, so both coordinates become 0.
TEST_F(SettingsTest, PositionOffScreenGoesToTheCornerAndIsSaved) {
    platform.screen.width = 15360;
    platform.screen.height = 11520;
    SettingsRecord s = Valid();
    s.WindowLeft = 20000;
    s.WindowTop = 900;
    Store(s);
    LoadSettingsOrExit();
    EXPECT_EQ(app().Settings.WindowLeft, 0);
    EXPECT_EQ(app().Settings.WindowTop, 0);
    const SettingsRecord onDisk = SettingsRecord::fromBytes(ReadBytes(ini()));
    EXPECT_EQ(onDisk.WindowLeft, 0);
    EXPECT_EQ(onDisk.WindowTop, 0);

    // Within 1000 twips of the bottom edge counts as off screen too.
    s.WindowLeft = 100;
    s.WindowTop = 11520 - 999;
    Store(s);
    LoadSettingsOrExit();
    EXPECT_EQ(app().Settings.WindowTop, 0);
    s.WindowTop = 11520 - 1000;
    Store(s);
    LoadSettingsOrExit();
    EXPECT_EQ(app().Settings.WindowTop, 11520 - 1000);
}

TEST_F(SettingsTest, NegativePositionReadsAsZeroWithoutARewrite) {
    SettingsRecord s = Valid();
    s.WindowTop = -300;
    s.WindowLeft = 450;
    Store(s);
    LoadSettingsOrExit();
    // A negative coordinate reads as 0 without touching the file, and the other coordinate is
    // kept.
    EXPECT_EQ(app().Settings.WindowTop, 0);
    EXPECT_EQ(app().Settings.WindowLeft, 450);
    EXPECT_EQ(SettingsRecord::fromBytes(ReadBytes(ini())).WindowTop, -300);
}

TEST_F(SettingsTest, ShortFileReadsMissingBytesAsZeroThenRepairs) {
    // 14 bytes: position, reserved, column 1 group 5, column 2 group 6.
    WriteBytes(ini(), Le32(600) + Le32(700) + Le16(0) + Le16(5) + Le16(6));
    EXPECT_FALSE(LoadSettingsOrExit().firstStart);
    const SettingsRecord& s = app().Settings;
    EXPECT_EQ(s.WindowTop, 600);
    EXPECT_EQ(s.WindowLeft, 700);
    EXPECT_EQ(s.Column1Group, 5);
    EXPECT_EQ(s.Column2Group, 6);
    EXPECT_EQ(s.Column3Group, 0);
    EXPECT_EQ(s.FunctionKey, 1);
    EXPECT_EQ(s.DataLocation, 0);
    EXPECT_EQ(ReadBytes(ini()).size(), 36);
}

TEST_F(SettingsTest, SaveKeepsTheTailOfALongerFile) {
    // 36 bytes of record plus 4 more. Saving overwrites only the first 36 bytes, so the file stays
    // 40 bytes long.
    WriteBytes(ini(), Valid().toBytes() + QByteArray("tail"));
    LoadSettingsOrExit();
    app().Settings.Column3Group = 42;
    SaveSettingsOrExit();
    const QByteArray bytes = ReadBytes(ini());
    EXPECT_EQ(bytes.size(), 40);
    EXPECT_EQ(bytes.right(4), QByteArray("tail"));
    EXPECT_EQ(SettingsRecord::fromBytes(bytes).Column3Group, 42);
}
