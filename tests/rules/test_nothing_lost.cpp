// Damaged, short and hostile data folders, crashes between the steps of a
// change, and two copies of the program on one folder: no contact, note or
// group name is ever lost or overwritten.
#include "rules/BoardActions.h"
#include "rules/EditorRules.h"
#include "rules/Exchange.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"
#include "storage/Settings.h"
#include "support/Fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tw;
using namespace tw::test;

namespace {

class NothingLostTest : public DataTest {
  protected:
    void TearDown() override {
        SetStepHook(nullptr);
        DataTest::TearDown();
    }
    const QString& folder() const { return app().DataFolder; }
    static ContactRecord Named(const QString& name, const QString& number = {}) {
        ContactRecord r = BlankContact();
        r.Name = MakeField(name);
        r.Number = MakeField(number);
        r.Color = Palette[3];
        return r;
    }
    static GroupNameRecord GroupName(const char* name) {
        GroupNameRecord g = BlankGroupName();
        g.Name = MakeField(QString::fromLatin1(name));
        g.Italic = 1;
        g.Color = Palette[7];
        return g;
    }
    QStringList hiddenFiles() const {
        QStringList out;
        for (const QString& n : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            if (n.startsWith('.')) out << n;
        return out;
    }
};

// Thrown by the step hook where the test stops the program.
struct Crash : std::runtime_error {
    Crash() : std::runtime_error("crash") {}
};

} // namespace

TEST_F(NothingLostTest, RecordsWrittenPastTheEndOfAShortFileLeaveEveryOtherRecordBlank) {
    // A 100-byte group file and names file, and a group file cut off by a
    // full disk in the middle of slot 9.
    const QByteArray head100 = Named("Ann").toBytes().left(100);
    WriteBytes(data("Group0.dat"), head100);
    WriteBytes(data("Group1.dat"), Named("Bo").toBytes().repeated(9) + QByteArray(1000, ' '));
    WriteBytes(data("Groupnames.dat"), GroupName("Family").toBytes().left(100));

    WriteContactOrExit(folder(), 0, 25, Named("Zed"));
    WriteContactOrExit(folder(), 1, 29, Named("Last"));
    WriteGroupNameOrExit(folder(), 3, GroupName("Work"));

    const QByteArray g0 = ReadBytes(data("Group0.dat"));
    ASSERT_EQ(g0.size(), 26 * ContactRecord::kSize);
    EXPECT_EQ(g0.left(100), head100);
    EXPECT_EQ(ReadContactOrExit(folder(), 0, 0),
              ContactRecord::fromBytes(head100, BlankContact())); // as it read before
    for (int s = 1; s < 25; ++s) EXPECT_EQ(ReadContactOrExit(folder(), 0, s), BlankContact()) << s;
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 0, 25).Name), "Zed");

    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 1, 8).Name), "Bo");
    // The 1000 bytes that reached the disk, then blank.
    EXPECT_EQ(ReadContactOrExit(folder(), 1, 9),
              ContactRecord::fromBytes(QByteArray(1000, ' '), BlankContact()));
    for (int s = 10; s < 29; ++s) EXPECT_EQ(ReadContactOrExit(folder(), 1, s), BlankContact()) << s;

    // Group 0 keeps its name and style; groups 1 and 2 stay unnamed.
    EXPECT_EQ(ReadGroupNameOrExit(folder(), 0).toBytes().left(100),
              GroupName("Family").toBytes().left(68));
    EXPECT_EQ(ReadGroupNameOrExit(folder(), 1).toBytes(), BlankGroupName().toBytes());
    EXPECT_EQ(ReadGroupNameOrExit(folder(), 2).toBytes(), BlankGroupName().toBytes());
    EXPECT_EQ(FieldText(ReadGroupNameOrExit(folder(), 3).Name), "Work");

    // On the board, only the contacts written show as filled slots.
    LoadBoardOrExit();
    int filled = 0;
    for (int i = 0; i < 30; ++i) filled += board().slot(1, i).caption.isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(board().slot(1, 0).caption, "Ann");
    EXPECT_EQ(board().slot(1, 25).caption, "Zed");
}

TEST_F(NothingLostTest, ADropOntoASlotFilledOnDiskIsRefusedAndTheBoardCatchesUp) {
    // Two columns on group 0: a contact saved through column 1 (or by another
    // copy of the program) while column 2 still shows the slot empty.
    app().Settings.Column2Group = 0;
    WriteContactOrExit(folder(), 0, 2, Named("Source"));
    WriteBytes(NotesFilePath(folder(), 0, 2), "source notes");
    LoadBoardOrExit();
    WriteContactOrExit(folder(), 0, 5, Named("Saved elsewhere"));
    WriteBytes(NotesFilePath(folder(), 0, 5), "precious");
    ASSERT_TRUE(board().slot(2, 5).caption.isEmpty());
    EXPECT_FALSE(BoardShowsFiles());

    board().DragState = {Qt::LeftButton, 0, 0, DragSource::slotIn(1), 2, 2, 5};
    EXPECT_FALSE(moveContact());
    EXPECT_EQ(platform.sound.alerts, 1);
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 0, 5).Name), "Saved elsewhere");
    EXPECT_EQ(ReadBytes(NotesFilePath(folder(), 0, 5)), "precious");
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 0, 2).Name), "Source");
    EXPECT_EQ(board().slot(1, 5).caption, "Saved elsewhere");
    EXPECT_EQ(board().slot(2, 5).caption, "Saved elsewhere");
    EXPECT_TRUE(BoardShowsFiles());

    // A move onto a slot empty on disk lands in both columns at once.
    board().DragState = {Qt::LeftButton, 0, 0, DragSource::slotIn(1), 2, 2, 7};
    EXPECT_TRUE(moveContact());
    for (int c : {1, 2}) {
        EXPECT_EQ(board().slot(c, 7).caption, "Source") << c;
        EXPECT_TRUE(board().slot(c, 2).caption.isEmpty()) << c;
    }
    EXPECT_TRUE(BoardShowsFiles());
}

TEST_F(NothingLostTest, TheEditorReadsWhatAnotherCopySavedAndSavesRecordAndNotesTogether) {
    LoadBoardOrExit();
    // Another copy fills slot 4 of group 1 after this board was loaded.
    WriteContactOrExit(folder(), 1, 4, Named("Theirs", "0123"));
    WriteBytes(NotesFilePath(folder(), 1, 4), "their notes");
    const EditorContent c = LoadEditorContent(1, 4);
    EXPECT_EQ(FieldText(c.stored.record.Name), "Theirs");
    EXPECT_EQ(c.notes, "their notes");

    // A save that cannot complete leaves record and notes as they were, and
    // leaves no temporary file behind.
    const EditorFields shown{"Theirs", "0123", "", Palette[3], "their notes"};
    {
        const FileSizeLimit diskFull(40);
        const EditorSave save =
            SaveEditorContent(1, 4, c.stored,
                              EditedVersion(c.stored, c.stored.record, shown,
                                            {"Mine", "999", "", Palette[1], QString(100, 'n')}));
        ASSERT_FALSE(save.written.has_value());
        EXPECT_EQ(save.written.error().path, NotesFilePath(folder(), 1, 4));
        EXPECT_EQ(save.written.error().code, EFBIG);
        EXPECT_TRUE(SaveFailureText(save.written.error()).contains(NotesFilePath(folder(), 1, 4)));
    }
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 1, 4).Name), "Theirs");
    EXPECT_EQ(ReadBytes(NotesFilePath(folder(), 1, 4)), "their notes");
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();

    // Once there is room again the same save goes through.
    const EditorSave save = SaveEditorContent(
        1, 4, c.stored,
        EditedVersion(c.stored, c.stored.record, shown, {"Mine", "999", "", Palette[1], "mine"}));
    EXPECT_TRUE(save.written.has_value());
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 1, 4).Name), "Mine");
    EXPECT_EQ(ReadBytes(NotesFilePath(folder(), 1, 4)), "mine");
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();
}

TEST_F(NothingLostTest, ACrashAtAnyStepOfAGroupMoveLosesNothingAndTheNextStartFinishesIt) {
    const auto prepare = [this] {
        for (const QString& n : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder() + n);
        WriteContactOrExit(folder(), 7, 0, Named("Ann"));
        WriteContactOrExit(folder(), 7, 29, Named("Zoe"));
        WriteBytes(NotesFilePath(folder(), 7, 0), "Ann's notes");
        WriteBytes(NotesFilePath(folder(), 7, 3), "loose notes");
        WriteGroupNameOrExit(folder(), 7, GroupName("Family"));
        app().Settings.Column1Group = 7;
    };
    // Every contact, note and the name, reachable under group 7 or 12.
    const auto everythingReachable = [this](const char* when) {
        const auto contact = [this](int s) {
            for (int g : {7, 12}) {
                const QString path = GroupFilePath(folder(), g);
                if (!FileExists(path)) continue;
                const QString n = FieldText(ReadContactOrExit(folder(), g, s).Name);
                if (!n.isEmpty()) return n;
            }
            return QString();
        };
        const auto notes = [this](int s) {
            for (int g : {7, 12})
                if (FileExists(NotesFilePath(folder(), g, s)))
                    return ReadBytes(NotesFilePath(folder(), g, s));
            return QByteArray();
        };
        EXPECT_EQ(contact(0), "Ann") << when;
        EXPECT_EQ(contact(29), "Zoe") << when;
        EXPECT_EQ(notes(0), "Ann's notes") << when;
        EXPECT_EQ(notes(3), "loose notes") << when;
        // The name stands at every number that holds any of the files.
        for (int g : {7, 12}) {
            if (GroupFileNames(folder(), g).isEmpty()) continue;
            EXPECT_EQ(FieldText(ReadGroupNameOrExit(folder(), g).Name), "Family") << when << g;
        }
    };

    QStringList steps;
    SetStepHook([&steps](const char* s) { steps << QString::fromLatin1(s); });
    prepare();
    ASSERT_EQ(MoveGroupOrExit(folder(), 7, 12), GroupMoveResult::Moved);
    ASSERT_GE(steps.size(), 4);

    for (int crashAt = 0; crashAt < steps.size(); ++crashAt) {
        const std::string when = "crash after step " + std::to_string(crashAt) + " (" +
                                 steps[crashAt].toStdString() + ")";
        prepare();
        int seen = 0;
        SetStepHook([&seen, crashAt](const char*) {
            if (seen++ == crashAt) throw Crash();
        });
        EXPECT_THROW(MoveGroupOrExit(folder(), 7, 12), Crash) << when;
        SetStepHook(nullptr);
        everythingReachable(when.c_str());

        // The next start: the move is finished and column 1 follows it.
        SelectDataFolderOrExit();
        everythingReachable(when.c_str());
        EXPECT_TRUE(GroupFileNames(folder(), 7).isEmpty()) << when;
        EXPECT_EQ(ReadGroupNameOrExit(folder(), 7).toBytes(), BlankGroupName().toBytes()) << when;
        EXPECT_EQ(app().Settings.Column1Group, 12) << when;
        EXPECT_EQ(board().head(1).caption, "Family") << when;
        EXPECT_EQ(board().slot(1, 0).caption, "Ann") << when;
        EXPECT_FALSE(FileExists(data("Groupmove.dat"))) << when;
    }
}

namespace {

QByteArray CardWithNotes(const QString& name, int group, int slot, const QByteArray& notes) {
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + name.toLatin1() +
           "\r\nX-TARNWICK-GROUP:" + QByteArray::number(group + 1) +
           "\r\nX-TARNWICK-SLOT:" + QByteArray::number(slot + 1) + "\r\nNOTE:" + notes +
           "\r\nEND:VCARD\r\n";
}

} // namespace

TEST_F(NothingLostTest, ACrashAtAnyStepOfASaveOrAnImportLeavesNoContactWithoutItsNotes) {
    // Group 1: Ann in slot 4, and notes left by earlier contacts in the
    // empty slots 0 to 2 that the import fills.
    const auto prepare = [this] {
        for (const QString& n : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder() + n);
        WriteContactOrExit(folder(), 1, 4, Named("Ann"));
        WriteBytes(NotesFilePath(folder(), 1, 4), "Ann's old notes");
        for (int s = 0; s < 3; ++s) WriteBytes(NotesFilePath(folder(), 1, s), "stale");
        WriteBytes(folder() + "../cards.vcf", CardWithNotes("Cy", 1, 0, "Cy's notes") +
                                                  CardWithNotes("Di", 1, 1, "Di's notes") +
                                                  CardWithNotes("Ed", 1, 2, "Ed's notes"));
        LoadBoardOrExit();
    };
    // The notes each record may stand with: Ann's old record takes the new
    // notes from the moment they are in place until the new record is.
    const std::map<QString, QStringList> notesOf = {
        {"", {""}},
        {"Ann", {"Ann's old notes", "Ann's new notes"}},
        {"Ann B", {"Ann's new notes"}},
        {"Cy", {"Cy's notes"}},
        {"Di", {"Di's notes"}},
        {"Ed", {"Ed's notes"}},
    };
    const auto save = [] {
        const EditorContent c = LoadEditorContent(1, 4);
        const EditorFields shown{"Ann", "", "", Palette[3], "Ann's old notes"};
        const EditorSave s =
            SaveEditorContent(1, 4, c.stored,
                              EditedVersion(c.stored, c.stored.record, shown,
                                            {"Ann B", "", "", Palette[3], "Ann's new notes"}));
        ASSERT_TRUE(s.written.has_value());
    };
    const auto import = [this] {
        ASSERT_EQ(ImportVCards(folder(), folder() + "../cards.vcf", 1).done, 3);
    };
    // Every filled slot with its own notes, every empty slot with none, as
    // the board's details pane and the editor show them.
    const auto nothingAmiss = [&](const std::string& when) {
        LoadBoardOrExit();
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            const QString name = FieldText(ReadContactOrExit(folder(), 1, s).Name);
            const QStringList& allowed = notesOf.at(name);
            board().PointedSlot = {};
            HoverBoardSlot(2, s);
            EXPECT_TRUE(allowed.contains(board().detailsNotes))
                << when << " slot " << s << ": " << board().detailsNotes.toStdString();
            EXPECT_TRUE(allowed.contains(LoadEditorContent(1, s).notes)) << when << " slot " << s;
        }
    };

    for (const auto& [what, run] :
         {std::pair<const char*, std::function<void()>>{"save", save}, {"import", import}}) {
        QStringList steps;
        prepare();
        SetStepHook([&steps](const char* s) { steps << QString::fromLatin1(s); });
        run();
        SetStepHook(nullptr);
        ASSERT_GE(steps.size(), 3) << what;
        nothingAmiss(std::string(what) + " complete");

        for (int crashAt = 0; crashAt < steps.size(); ++crashAt) {
            const std::string when = std::string(what) + ": crash after step " +
                                     std::to_string(crashAt) + " (" + steps[crashAt].toStdString() +
                                     ")";
            prepare();
            int seen = 0;
            SetStepHook([&seen, crashAt](const char*) {
                if (seen++ == crashAt) throw Crash();
            });
            EXPECT_THROW(run(), Crash) << when;
            SetStepHook(nullptr);
            nothingAmiss(when);
        }
    }
}

TEST_F(NothingLostTest, ASecondVersionWithNoEmptySlotInTheWholeBookIsNotDroppedButSaid) {
    const QByteArray full = Named("Someone").toBytes().repeated(kSlotsPerGroup);
    for (int g = 0; g < kGroupCount; ++g) WriteBytes(GroupFilePath(folder(), g), full);
    WriteBytes(NotesFilePath(folder(), 1, 4), "old");
    const EditorContent c = LoadEditorContent(1, 4);
    WriteBytes(NotesFilePath(folder(), 1, 4), "theirs"); // changed elsewhere
    const EditorFields shown{"Someone", "", "", Palette[3], "old"};
    const EditorSave s = SaveEditorContent(
        1, 4, c.stored,
        EditedVersion(c.stored, c.stored.record, shown, {"Someone", "", "", Palette[3], "mine"}));
    EXPECT_TRUE(s.noRoom);
    EXPECT_TRUE(s.written.has_value());
    EXPECT_TRUE(SecondVersionText(s).contains("not saved"));
    EXPECT_EQ(ReadBytes(NotesFilePath(folder(), 1, 4)), "theirs");
    for (int g = 0; g < kGroupCount; ++g) EXPECT_EQ(ReadBytes(GroupFilePath(folder(), g)), full);
}

TEST_F(NothingLostTest, AFullDiskLeavesNoHalfRecordAndNoContactThatWasNotSaved) {
    // An import into a new group whose cards go back to slots 10 to 13: the
    // group file grows by ten blank records and the first contact before the
    // disk is full. Once on a real small file system (as root), always with
    // a file size limit (a short write).
    const QByteArray cards = CardWithNotes("Fay", 6, 10, "Fay's notes") +
                             CardWithNotes("Gus", 6, 11, QByteArray(3000, 'g')) +
                             CardWithNotes("Hal", 6, 12, QByteArray(20000, 'h')) +
                             CardWithNotes("Ida", 6, 13, QByteArray(30000, 'i'));
    const auto check = [&](const QString& dataFolder, const std::string& disk) {
        WriteBytes(root + "cards.vcf", cards);
        const ExchangeResult r = ImportVCards(dataFolder, root + "cards.vcf", 6);
        EXPECT_EQ(r.exitCode(), 1) << disk;
        EXPECT_LT(r.done, 4) << disk;
        const qint64 size = FileSize(GroupFilePath(dataFolder, 6));
        EXPECT_EQ(size % ContactRecord::kSize, 0) << disk << ": " << size << " bytes";
        // The contacts reported imported are there with their notes, and no
        // other.
        int filled = 0;
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            const StoredContact c = ReadStoredContactOrExit(dataFolder, 6, s, 1 << 20);
            if (IsEmptyContact(c.version.record)) continue;
            ++filled;
            EXPECT_GE(s, 10) << disk;
            EXPECT_FALSE(c.version.notes.isEmpty()) << disk << " slot " << s;
        }
        EXPECT_EQ(filled, r.done) << disk;
    };

    {
        const FileSizeLimit diskFull(10 * ContactRecord::kSize + 2000);
        check(folder(), "file size limit");
    }

    if (::geteuid() != 0) return; // no small file system to mount
    const QString small = root + "small/";
    MakeFolder(small);
    if (::mount("tw-test", QFile::encodeName(small).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k") != 0) {
        std::fprintf(stderr,
                     "tmpfs cannot be mounted here (%s): the real full disk is not "
                     "tried\n",
                     strerror(errno));
        return;
    }
    check(small, "64 KB tmpfs");
    ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
}

TEST_F(NothingLostTest, LinksAtADataFilesNameAreNeverFollowed) {
    // A read-only file of the user's, and a place outside the data folder.
    const QString outside = root + "prog/outside.txt";
    WriteBytes(outside, "keep me");
    ::chmod(QFile::encodeName(outside).constData(), 0444);
    const QString nowhere = root + "prog/created-through-a-link";

    struct Case {
        const char* name;
        QString target;
    } cases[] = {{"Dial.ini", outside}, {"Group0.dat", nowhere}, {"Group0.3", outside}};
    for (const Case& c : cases) {
        const QString link = data(QString::fromLatin1(c.name));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        EXPECT_THROW(OpenDataFileOrExit(link), ProgramEnded) << c.name;
        ASSERT_FALSE(platform.dialogs.messages.empty());
        EXPECT_TRUE(platform.dialogs.messages.back().text.contains(link)) << c.name;
        QFile::remove(link);
    }
    EXPECT_EQ(ReadBytes(outside), "keep me");
    EXPECT_EQ(FileMode(outside), 0444);
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // A link in place of a notes file is no notes to the hover display.
    ASSERT_TRUE(QFile::link(outside, NotesFilePath(folder(), 0, 3)));
    EXPECT_TRUE(ReadNotesStartOrExit(NotesFilePath(folder(), 0, 3), 100).isEmpty());
}

TEST_F(NothingLostTest, AFileOfAnotherUserKeepsItsMode) {
    // A read-only file owned by root in a folder the user may write.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file of another user";
    const QString shared = data("Group5.dat");
    WriteBytes(shared, BlankContact().toBytes());
    ::chmod(QFile::encodeName(shared).constData(), 0444);
    ::chmod(QFile::encodeName(folder()).constData(), 0777);
    const int code = RunUnprivileged([&shared] {
        MakeOwnFileWritable(shared);
        struct stat st {};
        ::stat(QFile::encodeName(shared).constData(), &st);
        return (st.st_mode & 07777) == 0444 ? 0 : 1;
    });
    if (code == -1) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(code, 0);
}

TEST_F(NothingLostTest, HugeNotesAreReadOnlyAsFarAsNeeded) {
    // A sparse file of 64 GB: reading it whole would exhaust the memory.
    const QString path = NotesFilePath(folder(), 0, 1);
    WriteBytes(path, "start of the notes");
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), qint64(64) << 30), 0);
    WriteContactOrExit(folder(), 0, 1, Named("Big"));
    LoadBoardOrExit();

    EXPECT_TRUE(HoverBoardSlot(1, 1));
    EXPECT_TRUE(board().detailsNotes.startsWith("start of the notes"));
    EXPECT_EQ(board().detailsNotes.size(), kNotesPreviewBytes);
    EXPECT_TRUE(NotesTooLargeToEdit(0, 1));
    EXPECT_TRUE(NotesTooLargeText(0, 1).contains(path));
    EXPECT_FALSE(NotesTooLargeToEdit(0, 2));
    EXPECT_TRUE(GroupHoldsDataOrExit(folder(), 0));

    // A contact moved with large notes takes them along piece by piece (a
    // smaller file here, so that the copy takes no long time).
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), qint64(32) << 20), 0);
    board().DragState = {Qt::RightButton, 0, 0, DragSource::slotIn(1), 1, 1, 9};
    EXPECT_TRUE(moveContact());
    EXPECT_EQ(FileSize(NotesFilePath(folder(), 0, 9)), qint64(32) << 20);
    QFile copy(NotesFilePath(folder(), 0, 9));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.read(18), "start of the notes");
}

TEST_F(NothingLostTest, TwoWritersOfOneNotesFileNeverMixTheirBytes) {
    const QString path = NotesFilePath(folder(), 0, 4);
    const QByteArray mine(300000, 'm'), theirs(200000, 't');
    // Both have their new text half written when the first one finishes.
    FreshFile a(path), b(path);
    a.write(mine.constData(), mine.size() / 2);
    b.write(theirs.constData(), theirs.size() / 2);
    a.write(mine.constData() + mine.size() / 2, mine.size() - mine.size() / 2);
    EXPECT_TRUE(a.commit().has_value());
    EXPECT_EQ(ReadBytes(path), mine);
    b.write(theirs.constData() + theirs.size() / 2, theirs.size() - theirs.size() / 2);
    EXPECT_TRUE(b.commit().has_value());
    EXPECT_EQ(ReadBytes(path), theirs);
    EXPECT_TRUE(hiddenFiles().isEmpty());
}

TEST_F(NothingLostTest, LeftoversOfACrashedSaveGoAwayOnceNoSaveCanStillOwnThem) {
    const QString old = data(".tw-Group0.1.AbCdEf"), recent = data(".tw-Group0.2.GhIjKl");
    WriteBytes(old, "half written");
    WriteBytes(recent, "being written");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    f.close();
    SelectDataFolderOrExit();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent));
}
