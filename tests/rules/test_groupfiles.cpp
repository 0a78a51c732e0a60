// The files of a whole group: found by their pattern, deleted, moved.
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

using namespace tw;
using namespace tw::test;

namespace {

// Builds group file contents on top of DataTest; withContact assumes each record is 4784 bytes
// long and a group holds 30 of them, so a change to ContactRecord's size breaks these tests.
class GroupFilesTest : public DataTest {
  protected:
    // Thirty blank records: the whole file of a group whose slots are all empty, which does not
    // count as holding data.
    QByteArray blanks() const {
        QByteArray b;
        for (int i = 0; i < 30; ++i) b += BlankContact().toBytes();
        return b;
    }
    // Swaps the fifth record, at byte 4 * 4784 = 19136, for one named "Kept", so the file differs
    // from blanks() and counts as holding a contact.
    QByteArray withContact() const {
        QByteArray b = blanks();
        ContactRecord r = BlankContact();
        r.Name = MakeField("Kept");
        b.replace(4 * 4784, 4784, r.toBytes());
        return b;
    }
    // The tests do not rely on the order GroupFileNames returns, so each list is sorted before it
    // is compared.
    QStringList sorted(QStringList l) const {
        l.sort();
        return l;
    }
};

} // namespace

// Only "Group1." followed by "dat" or a number belongs to group 1; Group10.dat, Group12.7,
// Group1dat, lowercase group1.dat and Groupnames.dat share the start of the name but must never be
// selected.
TEST_F(GroupFilesTest, PatternSelectsOnlyTheGroupsOwnFiles) {
    for (const char* f : {"Group1.dat", "Group1.0", "Group1.29", "Group10.dat", "Group12.7",
                          "Group1dat", "group1.dat", "Groupnames.dat"})
        WriteBytes(data(f), "x");
    EXPECT_EQ(sorted(GroupFileNames(app().DataFolder, 1)),
              QStringList({"Group1.0", "Group1.29", "Group1.dat"}));
    // Deletes exactly the three selected files; the loop below checks that every look-alike is
    // still there.
    DeleteGroupFiles(app().DataFolder, 1);
    EXPECT_TRUE(GroupFileNames(app().DataFolder, 1).isEmpty());
    for (const char* f : {"Group10.dat", "Group12.7", "Group1dat", "group1.dat", "Groupnames.dat"})
        EXPECT_TRUE(QFileInfo::exists(data(f))) << f;
}

// Group70's files begin with "Group7" too, so the move must leave them, and their contents,
// exactly as they were.
TEST_F(GroupFilesTest, MovingGroup7To12RenamesEveryFileAndLeavesOthers) {
    WriteBytes(data("Group7.dat"), withContact());
    WriteBytes(data("Group7.4"), "notes of four");
    WriteBytes(data("Group7.29"), "");
    WriteBytes(data("Group70.dat"), withContact());
    WriteBytes(data("Group70.4"), "other notes");
    // An all-blank Group12.dat holds no data, so the move still goes ahead and the file is
    // replaced by Group7.dat.
    WriteBytes(data("Group12.dat"), blanks()); // left from a time on display
    EXPECT_EQ(MoveGroupFiles(app().DataFolder, 7, 12), GroupMoveResult::Moved);
    EXPECT_TRUE(GroupFileNames(app().DataFolder, 7).isEmpty());
    EXPECT_EQ(sorted(GroupFileNames(app().DataFolder, 12)),
              QStringList({"Group12.29", "Group12.4", "Group12.dat"}));
    EXPECT_EQ(ReadBytes(data("Group12.dat")), withContact());
    EXPECT_EQ(ReadBytes(data("Group12.4")), QByteArray("notes of four"));
    EXPECT_EQ(ReadBytes(data("Group70.4")), QByteArray("other notes"));
    EXPECT_EQ(ReadBytes(data("Group70.dat")), withContact());
}

// An empty .dat or empty notes file holds nothing; a non-empty note does, and so does a .dat whose
// bytes are not blank records, such as the five bytes "short".
TEST_F(GroupFilesTest, AGroupWithoutANameThatKeepsContactsOrNotesIsNeverOverwritten) {
    struct Case {
        const char* file;
        QByteArray content;
        bool holds;
    } cases[] = {
        {"Group12.dat", QByteArray(), false},
        {"Group12.3", QByteArray(), false},
        {"Group12.3", QByteArray("a note"), true},
        {"Group12.dat", QByteArray("short"), true}, // not a blank record
    };
    // Each case starts from a group with no files, so only the one file written decides the
    // answer.
    for (const Case& c : cases) {
        DeleteGroupFiles(app().DataFolder, 12);
        WriteBytes(data(c.file), c.content);
        EXPECT_EQ(GroupHoldsDataOrExit(app().DataFolder, 12), c.holds) << c.file;
    }
    DeleteGroupFiles(app().DataFolder, 12);
    WriteBytes(data("Group12.dat"), withContact());
    EXPECT_TRUE(GroupHoldsDataOrExit(app().DataFolder, 12));
    WriteBytes(data("Group7.dat"), blanks());
    WriteBytes(data("Group7.1"), "mine");
    // When the target holds data the move is refused, and the files of both groups stay as they
    // were.
    EXPECT_EQ(MoveGroupFiles(app().DataFolder, 7, 12), GroupMoveResult::TargetHoldsData);
    EXPECT_EQ(ReadBytes(data("Group12.dat")), withContact());
    EXPECT_EQ(ReadBytes(data("Group7.1")), QByteArray("mine"));
}

TEST_F(GroupFilesTest, AFailedRenamePutsEverythingBack) {
    WriteBytes(data("Group7.dat"), withContact());
    WriteBytes(data("Group7.1"), "one");
    WriteBytes(data("Group7.2"), "two");
    // A folder in the way of one target name: that rename must fail.
    QDir().mkpath(data("Group12.2/inside"));
    EXPECT_EQ(MoveGroupFiles(app().DataFolder, 7, 12), GroupMoveResult::Failed);
    EXPECT_EQ(ReadBytes(data("Group7.dat")), withContact());
    EXPECT_EQ(ReadBytes(data("Group7.1")), QByteArray("one"));
    EXPECT_EQ(ReadBytes(data("Group7.2")), QByteArray("two"));
    // Files already renamed are moved back, so no target name is left behind.
    EXPECT_FALSE(QFileInfo::exists(data("Group12.dat")));
    EXPECT_FALSE(QFileInfo::exists(data("Group12.1")));
}
