// Loading the board from the data files, and the hover highlight.
#include "model/Board.h"
#include "storage/BoardLoad.h"
#include "storage/Settings.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

using namespace tw;
using namespace tw::test;

namespace {

// Builds the raw bytes of the data files, so a test can write exactly what the loader will find
// before calling LoadBoardOrExit.
class BoardTest : public DataTest {
  protected:
    // One contact record: a blank record with the colour set, the name copied in as unconverted
    // bytes, and number and email made with MakeField.
    static QByteArray Contact(int32_t color, const char* name, const char* number,
                              const char* email) {
        ContactRecord r = BlankContact();
        r.Color = color;
        // Raw bytes, as another program may have written them.
        const QByteArray raw = Field(name);
        // The name keeps its bytes as given, so bytes such as 0x80 and 0xE9 reach the loader
        // unchanged.
        std::copy(raw.begin(), raw.end(), r.Name.begin());
        r.Number = MakeField(QString::fromLatin1(number));
        r.Email = MakeField(QString::fromLatin1(email));
        return r.toBytes();
    }
    static QByteArray Blanks(int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i) b += BlankContact().toBytes();
        return b;
    }
    // The names file: 100 blank 68-byte records, then each given record replaces the one at g*68,
    // so group 57 starts at byte 3876.
    static QByteArray GroupNames(std::initializer_list<std::pair<int, QByteArray>> named) {
        QByteArray all;
        for (int g = 0; g < 100; ++g) all += BlankGroupName().toBytes();
        for (const auto& [g, rec] : named) all.replace(g * 68, 68, rec);
        return all;
    }
    // Number and email joined by a NUL; with both empty this is the single NUL a blank slot's tag
    // holds.
    static QString Tag(const char* number, const char* email) {
        return QString::fromLatin1(number) + QChar(0) + QString::fromLatin1(email);
    }
};

} // namespace

TEST_F(BoardTest, FirstLoadCreatesBlankFiles) {
    // A first load makes the names file and only the files of groups 0 to 2, the groups the three
    // columns show here.
    LoadBoardOrExit();
    EXPECT_EQ(ReadBytes(data("Groupnames.dat")), GroupNames({}));
    for (const char* f : {"Group0.dat", "Group1.dat", "Group2.dat"})
        EXPECT_EQ(ReadBytes(data(f)), Blanks(30)) << f;
    EXPECT_FALSE(QFileInfo::exists(data("Group3.dat")));
    EXPECT_FALSE(QFileInfo::exists(data("Group0.0")));
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(board().head(c).caption, "Untitled Group");
        EXPECT_EQ(board().head(c).backColor, kWhite);
        for (int i = 0; i < 30; ++i) {
            const SlotLabel& s = board().slot(c, i);
            EXPECT_EQ(s.caption, "");
            EXPECT_EQ(s.tag, QString(QChar(0)));
            EXPECT_EQ(s.backColor, kWhite);
        }
    }
}

TEST_F(BoardTest, HeadsShowNameColourAndStyle) {
    app().Settings.Column1Group = 4;
    app().Settings.Column2Group = 57;
    app().Settings.Column3Group = 99;
    // Each record is a name field, two 16-bit style values and a 32-bit colour: 1 then 0 gives
    // bold only, 2 then 1 italic only; an empty name shows as Untitled Group.
    WriteBytes(data("Groupnames.dat"),
               GroupNames({{4, Field("   Family  ") + Le16(1) + Le16(0) + Le32(0x00C0FFC0)},
                           {57, Field("Work") + Le16(2) + Le16(1) + Le32(0x00123456)},
                           {99, Field("") + Le16(0) + Le16(-1) + Le32(0x00FF0000)}}));
    LoadBoardOrExit();
    const HeadLabel& h1 = board().head(1);
    EXPECT_EQ(h1.caption, "Family");
    EXPECT_TRUE(h1.bold);
    EXPECT_FALSE(h1.italic);
    EXPECT_EQ(h1.backColor, 0x00C0FFC0);
    const HeadLabel& h2 = board().head(2);
    EXPECT_EQ(h2.caption, "Work");
    EXPECT_FALSE(h2.bold); // only 1 means bold
    EXPECT_TRUE(h2.italic);
    // 0x00123456 shows as kPurple on a head, while the same value on a slot shows as kWhite.
    EXPECT_EQ(h2.backColor, kPurple);
    const HeadLabel& h3 = board().head(3);
    EXPECT_EQ(h3.caption, "Untitled Group");
    EXPECT_FALSE(h3.italic);
    EXPECT_EQ(h3.backColor, 0x00FF0000);
    // Reading never rewrites.
    EXPECT_EQ(ReadBytes(data("Groupnames.dat")).mid(57 * 68 + 64, 4), Le32(0x00123456));
}

TEST_F(BoardTest, SlotsShowNameTagAndColour) {
    QByteArray g1 = Blanks(30);
    // Slot i starts at byte i*4784, and column 2 shows group 1, so these appear as slots (2, 0),
    // (2, 5) and (2, 29).
    g1.replace(0, 4784, Contact(0x008080FF, "Anna Smith", "555 1234", "anna@example.com"));
    g1.replace(5 * 4784, 4784, Contact(0x00123456, "Bob", "", "bob@example.com"));
    g1.replace(29 * 4784, 4784, Contact(0x00FFFFFF, "\x80uro Caf\xE9", "0800", ""));
    WriteBytes(data("Group1.dat"), g1);
    LoadBoardOrExit();
    const SlotLabel& a = board().slot(2, 0);
    EXPECT_EQ(a.caption, "Anna Smith");
    EXPECT_EQ(a.tag, Tag("555 1234", "anna@example.com"));
    EXPECT_EQ(a.backColor, 0x008080FF);
    const SlotLabel& b = board().slot(2, 5);
    EXPECT_EQ(b.tag, Tag("", "bob@example.com"));
    EXPECT_EQ(b.backColor, kWhite); // not a palette colour
    EXPECT_EQ(board().slot(2, 29).caption, QString::fromUtf8("€uro Café"));
    EXPECT_EQ(board().slot(1, 0).caption, "");
}

TEST_F(BoardTest, TwoColumnsOnOneGroupShowTheSameContacts) {
    // Columns 2 and 3 both show group 1, so Group2.dat is never needed and never made.
    app().Settings.Column3Group = 1;
    QByteArray g1 = Blanks(30);
    g1.replace(3 * 4784, 4784, Contact(0x00C0C0FF, "Same", "1", ""));
    WriteBytes(data("Group1.dat"), g1);
    LoadBoardOrExit();
    EXPECT_EQ(board().slot(2, 3).caption, "Same");
    EXPECT_EQ(board().slot(3, 3).caption, "Same");
    EXPECT_FALSE(QFileInfo::exists(data("Group2.dat")));
}

TEST_F(BoardTest, DamagedFilesLoadWithoutHarm) {
    // Truncated in the middle of slot 2, an oversized names file, and garbage.
    QByteArray g0 = Blanks(2) + Contact(0x00C0C0FF, "Cut", "12", "x@y").left(70);
    WriteBytes(data("Group0.dat"), g0);
    QByteArray junk(30 * 4784 + 999, '\0');
    for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919 + 13) & 0xFF);
    WriteBytes(data("Group1.dat"), junk);
    // Two 68-byte records, so group 2 has no name and column 3 shows Untitled Group.
    WriteBytes(data("Groupnames.dat"), junk.left(136)); // groups 0 and 1 only
    LoadBoardOrExit();

    EXPECT_EQ(board().slot(1, 2).caption, "Cut");
    EXPECT_EQ(board().slot(1, 2).tag, Tag("12", "")); // the rest is blank
    EXPECT_EQ(board().slot(1, 2).backColor, 0x00C0C0FF);
    EXPECT_EQ(board().slot(1, 3).caption, "");
    EXPECT_EQ(board().head(3).caption, "Untitled Group");
    // Colours read from arbitrary bytes still end as palette colours.
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(IsPaletteColor(board().slot(2, i).backColor));
    // A cut-off file is completed with blank records, its bytes kept; an
    // oversized one is left as it is.
    const QByteArray full = ReadBytes(data("Group0.dat"));
    ASSERT_EQ(full.size(), 30 * 4784);
    EXPECT_EQ(full.left(g0.size()), g0);
    // The cut record is completed with a blank record's bytes from byte 70 on.
    EXPECT_EQ(full.mid(2 * 4784, 4784),
              Contact(0x00C0C0FF, "Cut", "12", "x@y").left(70) + Blanks(1).mid(70));
    EXPECT_EQ(full.mid(3 * 4784), Blanks(27));
    // The oversized file is kept byte for byte, while the short names file is grown to 6800 bytes.
    EXPECT_EQ(ReadBytes(data("Group1.dat")), junk);
    EXPECT_EQ(ReadBytes(data("Groupnames.dat")).size(), 100 * 68);
}

TEST_F(BoardTest, ClearHoverPutsTheHighlightBackAndEmptiesTheDetails) {
    LoadBoardOrExit();
    Board& b = board();
    // The state a hover leaves: the slot in highlight colours, and the mark holding its position
    // and its colour before the highlight.
    b.slot(2, 7).backColor = kSysHighlight;
    b.slot(2, 7).foreColor = kSysHighlightText;
    b.HoverMark = {HoverKind::BoardSlot, 2, 7, 0x00C0FFC0};
    b.detailsName = "n";
    b.detailsNumber = "p";
    b.detailsEmail = "e";
    b.detailsNotes = "notes";
    b.DialButtonVisible = b.EmailButtonVisible = true;
    ClearHover();
    EXPECT_EQ(b.slot(2, 7).backColor, 0x00C0FFC0);
    EXPECT_EQ(b.slot(2, 7).foreColor, kBlack);
    EXPECT_EQ(b.detailsName, "");
    EXPECT_EQ(b.detailsNumber, "");
    EXPECT_EQ(b.detailsEmail, "");
    EXPECT_EQ(b.detailsNotes, "notes"); // the notes stay
    EXPECT_FALSE(b.DialButtonVisible);
    EXPECT_FALSE(b.EmailButtonVisible);
    EXPECT_EQ(b.HoverMark.Kind, HoverKind::Nothing);
    EXPECT_EQ(b.HoverMark.SavedColor, kWhite);

    // Nothing highlighted: still empties and hides.
    b.detailsName = "again";
    b.DialButtonVisible = true;
    ClearHover();
    EXPECT_EQ(b.detailsName, "");
    EXPECT_FALSE(b.DialButtonVisible);
}

TEST_F(BoardTest, ClearHoverOfAnEditorSlotGoesToTheEditor) {
    // Records the one call ClearHover makes for an editor-entry mark: the entry index and the
    // saved colour.
    struct Editor : EditorEntriesView {
        int index = -1;
        int32_t color = 0;
        void entryUnmarked(int i, int32_t c) override {
            index = i;
            color = c;
        }
    } editor;
    board().editorView = &editor;
    board().HoverMark = {HoverKind::EditorEntry, 0, 24, 0x0000FFFF};
    ClearHover();
    EXPECT_EQ(editor.index, 24);
    EXPECT_EQ(editor.color, 0x0000FFFF);
    // Cleared so the board keeps no pointer to the local editor after the test.
    board().editorView = nullptr;
}

TEST_F(BoardTest, SelectDataFolderFollowsTheDataLocation) {
    app().CommonDataFolder = root + "prog/";
    app().PrivateDataFolder = root + "data/";
    // DataLocation 1 selects the common folder and 0 the private one; selecting also makes the
    // data files in the chosen folder.
    app().Settings.DataLocation = 1;
    SelectDataFolderOrExit();
    EXPECT_EQ(app().DataFolder, root + "prog/");
    EXPECT_TRUE(QFileInfo::exists(root + "prog/Group0.dat"));
    app().Settings.DataLocation = 0;
    SelectDataFolderOrExit();
    EXPECT_EQ(app().DataFolder, root + "data/");
    EXPECT_TRUE(QFileInfo::exists(root + "data/Groupnames.dat"));
}

TEST_F(BoardTest, AShownGroupWhoseFileCannotBeOpenedDoesNotEndEveryStart) {
    // Left by an earlier run, or by hand: what sits at the group file's name
    // cannot be opened (also not by root), and the settings keep the column.
    struct Case {
        const char* what;
        int column;
        std::vector<int> blocked; // the group of the column first
        // In the first two cases the group the column shows on a first start, column minus one; in
        // the third that group is blocked too and 0 is expected.
        int instead;
        int err;
    } cases[] = {
        {"a folder", 3, {41}, 2, EISDIR},
        {"a link", 1, {7}, 0, ELOOP},
        {"its first-start group blocked too", 2, {55, 1}, 0, EISDIR},
    };
    for (const Case& c : cases) {
        // A fresh root for each case, so one case's blocked names never reach the next.
        TearDown();
        SetUp();
        // Both folders point at root/data, so the files land there whatever DataLocation selects.
        app().CommonDataFolder = root + "data/";
        app().PrivateDataFolder = root + "data/";
        app().Settings.DataLocation = 0;
        const int group = c.blocked.front();
        for (int g : c.blocked) {
            const QString at = data(QStringLiteral("Group%1.dat").arg(g));
            QFile::remove(at); // the board's first load made it
            // The link points at a name that does not exist, and that name must still not exist
            // afterwards.
            if (c.err == ELOOP)
                QFile::link(data("elsewhere.dat"), at);
            else
                QDir().mkpath(at);
        }
        app().Settings.columnGroup(c.column) = int16_t(group);
        // Saved so the settings file holds the blocked group, as a start would find it.
        SaveSettingsOrExit();
        platform.dialogs.messages.clear();

        SelectDataFolderOrExit(); // as a start does; it must not end the program

        EXPECT_EQ(app().Settings.columnGroup(c.column), c.instead) << c.what;
        const SettingsRecord saved = SettingsRecord::fromBytes(ReadBytes(data("Dial.ini")));
        // The replacement group is saved as well as set, so the next start does not meet the
        // blocked file again.
        EXPECT_EQ(saved.columnGroup(c.column), c.instead) << c.what;
        ASSERT_EQ(platform.dialogs.messages.size(), 1u) << c.what;
        const QString path = data(QStringLiteral("Group%1.dat").arg(group));
        EXPECT_EQ(
            platform.dialogs.messages[0].text,
            UnopenableColumnText(c.column, group, FileError::FromErrno(path, c.err), c.instead))
            << c.what;
        EXPECT_EQ(platform.sound.alerts, 1) << c.what;
        // Nothing at the blocked name was changed.
        const QFileInfo left(path);
        EXPECT_TRUE(c.err == ELOOP ? left.isSymLink() : left.isDir()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(data("elsewhere.dat"))) << c.what;
        // Reset so the next case counts its alerts from zero.
        platform.sound.alerts = 0;
    }
}

TEST(BoardRules, TheMessageForAColumnMovedOffItsGroup) {
    // Group numbers in the text are one more than their indexes: index 41 shows as Group 42, index
    // 2 as group 3; each line ends in three spaces and lines are joined by CRLF.
    EXPECT_EQ(UnopenableColumnText(3, 41, FileError::FromErrno("/data/Group41.dat", EACCES), 2),
              "Group 42 cannot be shown: its data file cannot be opened.   \r\n\r\n"
              "/data/Group41.dat:   \r\nPermission denied.   \r\n\r\n"
              "Column 3 shows group 3 instead.   ");
}
