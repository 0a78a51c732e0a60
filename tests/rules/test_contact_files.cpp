// The file work on contacts: notes replaced whole and never lost, moves that
// never leave a contact half moved, groups emptied by their own pattern.
#include "rules/BoardActions.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "support/Fixtures.h"

#include <QDir>

using namespace tw;
using namespace tw::test;

namespace {

// Each test starts from the data folder DataTest sets up, with the board loaded from it.
class ContactFilesTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        LoadBoardOrExit();
    }
    // A slot's notes live in their own file named Group<g>.<s> in the data folder.
    QString notesPath(int g, int s) { return data(QStringLiteral("Group%1.%2").arg(g).arg(s)); }
    // Makes the next notes write for an empty slot fail at its last step: a
    // folder that is not empty stands where the notes go.
    void blockNotesWrite(int g, int s) {
        // mkpath makes the notes path a folder with a child inside, so a write to that path cannot
        // replace it.
        QDir().mkpath(notesPath(g, s) + QStringLiteral("/inside"));
    }
    // Files of the data folder other than the group files and the names.
    QStringList strays() {
        // Collects only file names starting with a dot.
        QStringList out;
        for (const QString& n : QDir(data("")).entryList(QDir::Files | QDir::Hidden))
            if (n.startsWith('.')) out << n;
        return out;
    }
    // Besides the name, an extra entry and a colour are filled, so a comparison of records checks
    // more than one field.
    static ContactRecord Contact(const char* name) {
        ContactRecord r = BlankContact();
        r.Name = MakeField(QString::fromLatin1(name));
        r.ExtraName[24] = MakeField("extra");
        r.Color = Palette[5];
        return r;
    }
};

} // namespace

TEST(NotesText, LineBreaksBecomeCrLfOnDiskAndBackInTheBox) {
    const struct {
        QString box;
        QByteArray file;
    } cases[] = {
        {"", ""},
        {"one", "one"},
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"caf\u00e9 \u20ac", "caf\xe9 \x80"},
    };
    for (const auto& c : cases) {
        // Each case is checked both ways: box text to file bytes, and the same bytes back to the
        // same box text.
        EXPECT_EQ(NotesToFile(c.box), c.file);
        EXPECT_EQ(NotesFromFile(c.file), c.box);
    }
}

TEST_F(ContactFilesTest, ReplacedNotesHoldExactlyTheNewText) {
    // The old notes are 500 bytes and the new ones 10, so leftover bytes past the new end would
    // show in the exact comparison. The stale .new file must not get in the way or survive.
    WriteBytes(notesPath(0, 3), QByteArray(500, 'x'));
    WriteBytes(notesPath(0, 3) + ".new", "left over from a crash");
    ReplaceNotesOrExit(notesPath(0, 3), "ten bytes!");
    EXPECT_EQ(ReadBytes(notesPath(0, 3)), "ten bytes!");
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

TEST_F(ContactFilesTest, NotesThatCannotBeWrittenLeaveTheOldNotesInPlace) {
    WriteBytes(notesPath(0, 3), "precious");
    {
        // While diskFull is in scope, the three-byte write is expected to end the program after
        // showing exactly one message.
        const FileSizeLimit diskFull(2);
        EXPECT_THROW(ReplaceNotesOrExit(notesPath(0, 3), "new"), ProgramEnded);
    }
    EXPECT_EQ(ReadBytes(notesPath(0, 3)), "precious");
    EXPECT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_TRUE(strays().isEmpty()) << strays().join(' ').toStdString();
}

TEST_F(ContactFilesTest, AFailureInTheMiddleOfAMoveLeavesTheSourceIntact) {
    WriteContactOrExit(app().DataFolder, 0, 1, Contact("Ann"));
    WriteBytes(notesPath(0, 1), "Ann's notes");
    LoadBoardOrExit();
    // The move's notes write into group 1, slot 8 will fail. The source's record and notes must
    // still be as they were after the program ends.
    blockNotesWrite(1, 8);
    board().DragState = {Qt::LeftButton, 0, 0, DragSource::slotIn(1), 1, 2, 8};
    EXPECT_THROW(moveContact(), ProgramEnded);
    EXPECT_EQ(ReadContactOrExit(app().DataFolder, 0, 1), Contact("Ann"));
    EXPECT_EQ(ReadBytes(notesPath(0, 1)), "Ann's notes");
}

TEST_F(ContactFilesTest, CopiesAreByteExactAndASlotNeverCopiesOntoItself) {
    ContactRecord odd = Contact("Ann");
    // A raw byte inside a field must be copied as it is, with nothing re-encoding it on the way.
    odd.ExtraNumber[3][59] = char(0xFF); // whatever the record holds travels
    WriteContactOrExit(app().DataFolder, 0, 1, odd);
    WriteBytes(notesPath(0, 1), "notes");
    CopyContactFilesOrExit(app().DataFolder, 0, 1, 5, 2);
    // The test reads slot 2 at offset 2 * 4784 with length 4784 and expects the record's own bytes
    // there.
    EXPECT_EQ(ReadBytes(data("Group5.dat")).mid(2 * 4784, 4784), odd.toBytes());
    EXPECT_EQ(ReadBytes(notesPath(5, 2)), "notes");
    // Copying a slot onto itself must leave its record and notes as they were.
    CopyContactFilesOrExit(app().DataFolder, 0, 1, 0, 1);
    EXPECT_EQ(ReadContactOrExit(app().DataFolder, 0, 1), odd);
    EXPECT_EQ(ReadBytes(notesPath(0, 1)), "notes");
}

TEST_F(ContactFilesTest, MovingOntoTheSameSlotOfTheSameGroupKeepsTheContact) {
    // Two columns showing one group: the other column's view of the slot is
    // the same record.
    app().Settings.Column2Group = 0;
    WriteContactOrExit(app().DataFolder, 0, 4, Contact("Ann"));
    LoadBoardOrExit();
    board().DragState = {Qt::LeftButton, 0, 0, DragSource::slotIn(1), 4, 2, 4};
    moveContact();
    EXPECT_EQ(ReadContactOrExit(app().DataFolder, 0, 4), Contact("Ann"));
}

TEST_F(ContactFilesTest, EmptyingAGroupTouchesOnlyItsOwnFiles) {
    const QStringList group1 = {"Group1.dat", "Group1.0", "Group1.29", "Group1.3.new"};
    // Names that share the prefix "Group1", such as Group10.dat, Group11.dat, Group12.7 and bare
    // Group1, must survive. So a plain prefix match on the group number would fail here.
    const QStringList others = {"Group10.dat",    "Group12.7", "Group1",
                                "Groupnames.dat", "Dial.ini",  "Group11.dat"};
    for (const QString& n : group1 + others)
        if (!FileExists(data(n))) WriteBytes(data(n), "x");
    {
        DataFile f = OpenDataFileOrExit(GroupNamesPath(app().DataFolder));
        GroupNameRecord named = BlankGroupName();
        named.Name = MakeField("Friends");
        // Names groups 1 and 2 by writing a record at offsets 68 and 2 * 68 of the group names
        // file.
        f.write(68, named.toBytes());
        f.write(2 * 68, named.toBytes());
    }
    EmptyGroupOrExit(app().DataFolder, 1);
    for (const QString& n : group1) EXPECT_FALSE(FileExists(data(n))) << n.toStdString();
    for (const QString& n : others) EXPECT_TRUE(FileExists(data(n))) << n.toStdString();
    const QByteArray names = ReadBytes(GroupNamesPath(app().DataFolder));
    // Only group 1's name record is blanked. Group 2's record, right after it, keeps "Friends".
    EXPECT_EQ(names.mid(68, 68), BlankGroupName().toBytes());
    EXPECT_EQ(FieldText(GroupNameRecord::fromBytes(names.mid(136, 68), BlankGroupName()).Name),
              "Friends");
}
