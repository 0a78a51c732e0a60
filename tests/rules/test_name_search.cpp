// The name search: which names match, where the next Enter resumes, the walk
// over the three shown groups and then every other group, and where the
// pointer goes.
#include "rules/NameSearch.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/Settings.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

using namespace tw;
using namespace tw::test;

namespace {

// A 60-byte name field holding exactly `raw` (padded with spaces).
TextField NameField(const QByteArray& raw) {
    TextField f = BlankField();
    std::copy(raw.begin(), raw.begin() + std::min<qsizetype>(raw.size(), 60), f.begin());
    return f;
}

class SearchTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        AppState& a = app();
        a.Settings.Column1Group = 10;
        a.Settings.Column2Group = 20;
        a.Settings.Column3Group = 30;
        LoadBoardOrExit();
        SaveSettingsOrExit();
    }
    void put(int group, int slot, const QString& name, const QString& number = {}) {
        ContactRecord r = BlankContact();
        r.Name = MakeField(name);
        r.Number = MakeField(number);
        WriteContactOrExit(app().DataFolder, group, slot, r);
    }
    static QString Hit(int group, int slot) {
        return QStringLiteral("Match %1.%2").arg(group).arg(slot);
    }
    void hit(int group, int slot) { put(group, slot, Hit(group, slot)); }
    int savedColumn3() {
        return SettingsRecord::fromBytes(ReadBytes(data("Dial.ini"))).Column3Group;
    }
    const FindStateRecord& state() const { return search.state(); }
    NameSearch search;
};

} // namespace

TEST(NameSearchRules, TheMatchingRule) {
    struct Case {
        QByteArray stored;
        const char* typed;
        bool matches;
    } cases[] = {
        {"John Smith", "SMI", true},
        {"smiley", "SMI", true},
        {"SMITHERS", "smith", true},
        {"John Smith", "jones", false},
        // The stored field is padded: a text ending in a space still finds
        // the last word of a name.
        {"Ann Smith", "smith ", true},
        {"Ann Smith", "smith  ", true},
        {"Ann Smith", "ann ", true},
        // The typed spaces take part as typed: no space stands before a name.
        {"Ann Smith", " ann", false},
        {"Ann Smith", " smith", true},
        // A name of all 60 characters has no padding left.
        {QByteArray(55, 'x') + "Smith", "smith ", false},
        {QByteArray(55, 'x') + "Smith", "smith", true},
        // Any case, also beyond ASCII (Windows-1252 bytes as stored).
        {"\xC9"
         "cole Dupr\xC9",
         "\xC9"
         "COLE",
         true},
        {"\xC9"
         "cole Dupr\xC9",
         "dupr\xE9", true},
        {"", "a", false},
    };
    for (const Case& c : cases) {
        const std::optional<QString> key = SearchKey(QString::fromLatin1(c.typed));
        ASSERT_TRUE(key.has_value()) << c.typed;
        EXPECT_EQ(NameMatches(NameField(c.stored), *key), c.matches)
            << c.stored.constData() << " / '" << c.typed << "'";
    }
}

TEST(NameSearchRules, TheSearchText) {
    EXPECT_FALSE(SearchKey("").has_value());
    EXPECT_FALSE(SearchKey("     ").has_value());
    EXPECT_EQ(SearchKey(" Ann "), " ann ");
    EXPECT_EQ(SearchKey("SMI"), "smi");
    // Only spaces count as nothing.
    EXPECT_EQ(SearchKey("\t"), "\t");
}

TEST(NameSearchRules, WhereTheNextEnterResumes) {
    struct Case {
        int phase, nextSlot, nextGroup; // before
        bool group;                     // a match while the other groups are searched
        int where, slot;                // column (or group) and slot of the match
        int wantPhase, wantSlot, wantGroup;
    } cases[] = {
        {1, 0, 0, false, 1, 0, 1, 1, 0},
        {1, 0, 0, false, 1, 28, 1, 29, 0},
        {1, 0, 0, false, 1, 29, 2, 0, 0},
        {2, 7, 0, false, 2, 29, 3, 0, 0}, // slot 29 of column 2: column 3, slot 0
        {3, 0, 0, false, 3, 29, 4, 0, 0},
        {3, 0, 0, false, 3, 12, 3, 13, 0},
        {3, 0, 0, true, 40, 3, 4, 4, 40},
        {4, 4, 40, true, 40, 29, 4, 0, 41},
        {4, 0, 41, true, 99, 29, 4, 0, 100},
    };
    for (const Case& c : cases) {
        FindStateRecord f;
        f.Phase = int16_t(c.phase);
        f.NextSlot = int16_t(c.nextSlot);
        f.NextGroup = int16_t(c.nextGroup);
        if (c.group)
            ContinueAfterGroupMatch(f, c.where, c.slot);
        else
            ContinueAfterMatch(f, c.where, c.slot);
        EXPECT_EQ(f.Phase, c.wantPhase) << c.where << "/" << c.slot;
        EXPECT_EQ(f.NextSlot, c.wantSlot) << c.where << "/" << c.slot;
        EXPECT_EQ(f.NextGroup, c.wantGroup) << c.where << "/" << c.slot;
    }
}

TEST(NameSearchRules, GroupsPassedOver) {
    FindStateRecord f;
    f.SavedGroup = 30;
    SettingsRecord s;
    s.Column1Group = 10;
    s.Column2Group = 20;
    s.Column3Group = 55; // column 3 already moved on: its own group counts
    for (int g = 0; g < 100; ++g)
        EXPECT_EQ(PassedOverInGroupSearch(g, f, s), g == 10 || g == 20 || g == 30) << g;
}

TEST(NameSearchRules, ThePointerLandsInTheSlot) {
    struct Case {
        QPointF client; // twips
        QRect frame, slot;
        double tpp;
        QPoint want;
    } cases[] = {
        // 1200 twips into the slot, 50 below its top, rounded to whole pixels.
        {{1500, 3000}, {36, 36, 2676, 8100}, {36, 432, 2568, 240}, 15, {185, 235}},
        {{1500, 3000}, {5436, 36, 2712, 8100}, {36, 432 + 252 * 7, 2568, 240}, 15, {545, 352}},
        {{0, 0}, {2736, 36, 2676, 8100}, {36, 432 + 252 * 29, 2568, 240}, 15, {265, 522}},
        {{1200, 2400}, {2736, 36, 2676, 8100}, {36, 432, 2568, 240}, 12, {431, 243}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchPointerPixels(c.client, c.frame, c.slot, c.tpp, c.tpp), c.want)
            << c.slot.top();
}

TEST_F(SearchTest, TheShownGroupsFirstThenEveryOtherGroupInColumn3) {
    // Matches in the shown groups (10, 20, 30), and in groups 3, 40, 41 and
    // 99, which are not shown; one more in each shown group that the search
    // of the other groups must not find again. Group 50 has a file with
    // nothing in it; group 60 none at all.
    hit(10, 29);
    hit(20, 0);
    hit(30, 5);
    hit(3, 2);
    hit(40, 29);
    hit(41, 0);
    hit(41, 1);
    hit(99, 29);
    put(10, 3, "Other");
    put(50, 0, "Nobody");
    put(40, 10, "Ann", "Match in the number only");
    LoadBoardOrExit();
    search.OpenSearch();
    EXPECT_EQ(state().SavedGroup, 30);

    struct Step {
        int column, slot, group;
        int phase, nextSlot, nextGroup;
    } steps[] = {
        {1, 29, 10, 2, 0, 0},  {2, 0, 20, 2, 1, 0},  {3, 5, 30, 3, 6, 0},  {3, 2, 3, 4, 3, 3},
        {3, 29, 40, 4, 0, 41}, {3, 0, 41, 4, 1, 41}, {3, 1, 41, 4, 2, 41}, {3, 29, 99, 4, 0, 100},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(Hit(s.group, s.slot).toStdString());
        const SearchStep step = search.SearchNames("MATCH");
        ASSERT_EQ(step.outcome, SearchStep::Found);
        EXPECT_EQ(step.column, s.column);
        EXPECT_EQ(step.slot, s.slot);
        EXPECT_EQ(state().Phase, s.phase);
        EXPECT_EQ(state().NextSlot, s.nextSlot);
        EXPECT_EQ(state().NextGroup, s.nextGroup);
        // The board and the settings file show the group searched in column 3.
        EXPECT_EQ(board().slot(s.column, s.slot).caption, Hit(s.group, s.slot));
        EXPECT_EQ(app().Settings.columnGroup(s.column), s.group);
        if (s.column == 3) {
            EXPECT_EQ(savedColumn3(), s.group);
        }
    }
    EXPECT_EQ(search.SearchNames("match").outcome, SearchStep::Complete);
    EXPECT_EQ(state().NextGroup, 0);
    // A group without a file is passed over unseen: the board never made one.
    EXPECT_FALSE(QFileInfo::exists(data("Group60.dat")));

    search.EndSearchRound();
    EXPECT_EQ(app().Settings.Column3Group, 30);
    EXPECT_EQ(savedColumn3(), 30);
    EXPECT_EQ(board().slot(3, 5).caption, Hit(30, 5));
    EXPECT_EQ(state().Phase, 1);
    // The next round starts again at column 1.
    const SearchStep again = search.SearchNames("match");
    EXPECT_EQ(again.outcome, SearchStep::Found);
    EXPECT_EQ(again.column, 1);
    EXPECT_EQ(again.slot, 29);
}

TEST_F(SearchTest, TheCursorStaysWhenTheTextChangesBetweenEnters) {
    put(10, 2, "Ann");
    put(10, 4, "Bob");
    put(10, 6, "Ann Again");
    search.OpenSearch();
    EXPECT_EQ(search.SearchNames("ann").slot, 2);
    // "bob" resumes after slot 2, not from the start.
    const SearchStep s = search.SearchNames("bob");
    EXPECT_EQ(s.slot, 4);
    EXPECT_EQ(search.SearchNames("ann").slot, 6);
}

TEST_F(SearchTest, OnlySpacesDoNothing) {
    hit(10, 0);
    search.OpenSearch();
    const FindStateRecord before = state();
    const QByteArray settings = ReadBytes(data("Dial.ini"));
    for (const char* typed : {"", " ", "     "})
        EXPECT_EQ(search.SearchNames(QString::fromLatin1(typed)).outcome, SearchStep::Nothing);
    EXPECT_EQ(state().Phase, before.Phase);
    EXPECT_EQ(state().NextSlot, before.NextSlot);
    EXPECT_EQ(ReadBytes(data("Dial.ini")), settings);
}

TEST_F(SearchTest, ShortLongAndOddGroupFilesAreSearchedAsTheBoardReadsThem) {
    // Group 4: cut off in the middle of slot 2's name; group 5: 31 records
    // and more, the 31st a match no slot shows; group 6: a link, not a file.
    ContactRecord m = BlankContact();
    m.Name = MakeField("Match cut");
    WriteBytes(data("Group4.dat"), BlankContact().toBytes().repeated(2) + m.toBytes().left(12));
    ContactRecord far = BlankContact();
    far.Name = MakeField("Match far");
    WriteBytes(data("Group5.dat"),
               BlankContact().toBytes().repeated(30) + far.toBytes() + QByteArray(5000, 'x'));
    put(7, 0, "Match seven");
    ASSERT_TRUE(QFile::link(data("Group7.dat"), data("Group6.dat")));

    search.OpenSearch();
    // The name cut off after its first 8 bytes, the rest blank.
    SearchStep s = search.SearchNames("mat");
    ASSERT_EQ(s.outcome, SearchStep::Found);
    EXPECT_EQ(app().Settings.Column3Group, 4);
    EXPECT_EQ(s.slot, 2);
    EXPECT_EQ(board().slot(3, 2).caption, "Match cu");
    s = search.SearchNames("mat");
    ASSERT_EQ(s.outcome, SearchStep::Found);
    EXPECT_EQ(app().Settings.Column3Group, 7);
    EXPECT_EQ(search.SearchNames("mat").outcome, SearchStep::Complete);
}

TEST_F(SearchTest, CancelPutsColumn3BackAndSavesIt) {
    hit(40, 1);
    search.OpenSearch();
    ASSERT_EQ(search.SearchNames("match").outcome, SearchStep::Found);
    EXPECT_EQ(savedColumn3(), 40);
    search.CancelSearch();
    EXPECT_EQ(state().Active, 0);
    EXPECT_EQ(app().Settings.Column3Group, 30);
    EXPECT_EQ(savedColumn3(), 30);
    EXPECT_TRUE(board().slot(3, 1).caption.isEmpty());
}

namespace {

// Lets the unprivileged user of RunUnprivileged read and write the whole
// tree, so that only the file made unreadable stays out of its reach.
void OpenTreeToAll(const QString& folder) {
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    for (const QFileInfo& i : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (i.isDir())
            OpenTreeToAll(i.filePath());
        else
            ::chmod(QFile::encodeName(i.filePath()).constData(), 0666);
    }
}

} // namespace

TEST_F(SearchTest, AGroupFileThatCannotBeOpenedIsPassedOverAndNeverSaved) {
    hit(40, 1);
    hit(41, 0); // in a file nobody may open
    hit(42, 5);
    hit(43, 29);
    put(20, 3, QStringLiteral("Match in a shown group"));
    const QString locked41 = GroupFilePath(app().DataFolder, 41);
    const QString shown20 = GroupFilePath(app().DataFolder, 20);
    OpenTreeToAll(root);
    ::chmod(QFile::encodeName(locked41).constData(), 0);

    const int code = RunUnprivileged([&] {
        int failed = 0;
        const auto check = [&failed](bool ok, int n) {
            EXPECT_TRUE(ok) << "check " << n;
            if (!ok && !failed) failed = n;
        };
        try {
            search.OpenSearch();
            check(search.SearchNames("match").outcome == SearchStep::Found, 1);
            check(search.SearchNames("match").outcome == SearchStep::Found, 2);
            check(app().Settings.Column3Group == 40, 3);
            SearchStep step = search.SearchNames("match");
            check(step.outcome == SearchStep::Skipped && step.group == 41, 4);
            check(step.failure.path == locked41 && step.failure.code == EACCES, 5);
            // Column 3 still on the group of the last match, on disk too.
            check(app().Settings.Column3Group == 40 && savedColumn3() == 40, 6);
            check(board().slot(3, 1).caption == Hit(40, 1), 7);
            step = search.SearchNames("match");
            check(step.outcome == SearchStep::Found && step.slot == 5, 8);
            check(savedColumn3() == 42, 9);
            check(search.SearchNames("match").outcome == SearchStep::Found && savedColumn3() == 43,
                  10);
            check(search.SearchNames("match").outcome == SearchStep::Complete, 11);
            search.EndSearchRound();
            check(savedColumn3() == 30, 12);

            // A shown group's file that can no longer be opened: passed over
            // too, before anything is read or saved.
            QFile::remove(shown20);
            QDir().mkdir(shown20);
            search.OpenSearch();
            step = search.SearchNames("match");
            check(step.outcome == SearchStep::Skipped && step.group == 20, 13);
            check(step.failure.path == shown20 && step.failure.code == EISDIR, 14);
            check(state().Phase == 3 && savedColumn3() == 30, 15);
        } catch (const ProgramEnded&) {
            for (const ShownMessage& m : static_cast<TestDialogs*>(services().dialogs)->messages)
                ADD_FAILURE() << m.text.toStdString();
            check(false, 99);
        }
        return failed;
    });
    if (code == -1) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(code, 0);
}

TEST(NameSearchRules, TheMessageForAGroupPassedOver) {
    SearchStep step{SearchStep::Skipped};
    step.group = 41;
    step.failure = FileError::FromErrno(QStringLiteral("/data/Group41.dat"), EACCES);
    EXPECT_EQ(SkippedGroupText(step),
              "Group 42 cannot be searched: its data file cannot be opened.   \r\n\r\n"
              "/data/Group41.dat:   \r\nPermission denied.   ");
}
