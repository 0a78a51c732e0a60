// The global number and address change: Strip, both change rules, the change
// over every group file, each file replaced whole or left alone, a failure or
// a crash half way, and another copy of the program writing meanwhile.
#include "rules/GlobalChange.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

using namespace tw;
using namespace tw::test;

namespace {

TextField Stored(const char* text) {
    return MakeField(QString::fromLatin1(text));
}

// A raw field, leading spaces and all.
TextField Raw(const QByteArray& raw) {
    TextField f = BlankField();
    std::copy(raw.begin(), raw.end(), f.begin());
    return f;
}

struct FileId {
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    bool operator==(const FileId&) const = default;
};
FileId IdOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Crash : std::runtime_error {
    Crash() : std::runtime_error("crash") {}
};

class GlobalChangeTest : public DataTest {
  protected:
    void TearDown() override {
        SetStepHook(nullptr);
        DataTest::TearDown();
    }
    const QString& folder() const { return app().DataFolder; }
    // A full group: every contact has the number in its main entry and in
    // additional entry 4, and a number that stays in additional entry 9.
    void fullGroup(int group, const char* number) {
        QByteArray all;
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            ContactRecord r = BlankContact();
            r.Name = MakeField(QStringLiteral("Contact %1.%2").arg(group).arg(s));
            r.Number = Stored(number);
            r.ExtraNumber[4] = Stored(number);
            r.ExtraNumber[9] = Stored("999");
            all += r.toBytes();
        }
        WriteBytes(GroupFilePath(folder(), group), all);
    }
    QByteArray groupBytes(int group) { return ReadBytes(GroupFilePath(folder(), group)); }
    QStringList hiddenFiles() const {
        QStringList out;
        for (const QString& n : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            if (n.startsWith('.')) out << n;
        return out;
    }
};

} // namespace

TEST(GlobalChangeRules, StripKeepsWhatAModemDials) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"(1) 2-3", "123"},
        {"1 2 3", "123"},
        {"+44 (0)20 7946-0958", "4402079460958"},
        {"0,,123#", "0,,123#"},
        {"*31# 555", "*31#555"},
        {"ext. 8", "8"},
        {"abc", ""},
        {"", ""},
        {"  --()  ", ""},
        {"1.2.3", "123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strip(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(GlobalChangeRules, TheNumberRule) {
    struct Case {
        const char* oldBox;
        TextField stored;
        bool changes;
    } cases[] = {
        {"(1) 2-3", Stored("123"), true},
        {"(1) 2-3", Stored("1 2 3"), true},
        {"(1) 2-3", Stored("(1)23"), true},
        {"(1) 2-3", Stored("1 23 4"), false},
        {"(1) 2-3", Stored("12"), false},
        {"(1) 2-3", Stored("1,23"), false},
        {"123", Raw("   1 2 3"), true}, // leading spaces are no digits
        {"123", Stored(""), false},
        // An old number without a dialable character matches nothing, not
        // even a stored number without one.
        {"", Stored("--()"), false},
        {"", Stored("ext"), false},
        {"- ()", Stored("(-)"), false},
        {"", Stored(""), false},
        {"", Raw("    "), false},
        {"", Stored("0"), false},
    };
    for (const Case& c : cases) {
        ContactRecord r = BlankContact();
        r.Number = c.stored;
        const QString key = NumberKey(QString::fromLatin1(c.oldBox));
        const TextField value = NumberValue("  (555) 0199 ");
        EXPECT_EQ(ChangeNumbers(r, key, value), c.changes ? 1 : 0)
            << c.oldBox << " / " << FieldText(c.stored).toStdString();
        EXPECT_EQ(r.Number, c.changes ? Stored("(555) 0199 ") : c.stored);
    }
}

TEST(GlobalChangeRules, TheAddressRule) {
    struct Case {
        const char* oldBox;
        TextField stored;
        bool changes;
    } cases[] = {
        {"ann@example.org", Stored("ann@example.org"), true},
        {"  ANN@Example.ORG  ", Stored("ann@example.org"), true},
        {"ann@example.org", Stored("Ann@Example.org"), true},
        {"ann@example.org", Raw(" ann@example.org"), false}, // leading spaces stay
        {"ann@example.org", Stored("ann@example.org.uk"), false},
        {"ann@example.org", Stored("ann@example"), false},
        {"", Stored(""), false}, // an empty address is never matched
        {"   ", Stored(""), false},
        {"", Stored("x@y"), false},
    };
    for (const Case& c : cases) {
        ContactRecord r = BlankContact();
        r.Email = c.stored;
        const QString key = AddressKey(QString::fromLatin1(c.oldBox));
        const TextField value = AddressValue("  new@example.org  ");
        EXPECT_EQ(ChangeAddresses(r, key, value), c.changes ? 1 : 0)
            << c.oldBox << " / " << FieldText(c.stored).toStdString();
        EXPECT_EQ(r.Email, c.changes ? Stored("new@example.org") : c.stored);
    }
}

TEST(GlobalChangeRules, MainAndAdditionalEntriesCountEach) {
    ContactRecord r = BlankContact();
    r.Number = Stored("555 0100");
    r.ExtraNumber[0] = Stored("(555) 01-00");
    r.ExtraNumber[24] = Stored("5550100");
    r.ExtraNumber[12] = Stored("5550101");
    r.Email = Stored("a@b");
    r.ExtraEmail[3] = Stored("A@B");
    r.ExtraEmail[4] = Stored("b@a");
    const ContactRecord before = r;
    EXPECT_EQ(ChangeNumbers(r, NumberKey("555-0100"), NumberValue("777")), 3);
    EXPECT_EQ(r.ExtraNumber[12], before.ExtraNumber[12]);
    for (const TextField& f : {r.Number, r.ExtraNumber[0], r.ExtraNumber[24]})
        EXPECT_EQ(FieldText(f), "777");
    EXPECT_EQ(ChangeAddresses(r, AddressKey("a@B"), AddressValue("c@d")), 2);
    EXPECT_EQ(FieldText(r.ExtraEmail[4]), "b@a");
    // Names, colours and the other fields stay as they were.
    EXPECT_EQ(r.Name, before.Name);
    EXPECT_EQ(r.ExtraColor, before.ExtraColor);
    EXPECT_EQ(ChangesMadeText(3), " 3 changes made.");
    EXPECT_EQ(ChangesMadeText(0), " 0 changes made.");
}

TEST_F(GlobalChangeTest, EveryGroupFileIsChangedAndOnlyChangedFilesAreWritten) {
    fullGroup(0, "555 0100");
    fullGroup(57, "(555) 0100");
    fullGroup(99, "5550100");
    fullGroup(7, "555 0101"); // nothing to change
    // A cut-off file: 2 records and a part of the third, whose number is cut.
    QByteArray cut = groupBytes(0).left(2 * ContactRecord::kSize + 70);
    WriteBytes(GroupFilePath(folder(), 12), cut);
    QFile::setPermissions(GroupFilePath(folder(), 57), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ReadGroup | QFile::WriteGroup);
    const FileId untouched = IdOf(GroupFilePath(folder(), 7));
    const QByteArray before7 = groupBytes(7);
    const QByteArray before0 = groupBytes(0);

    EXPECT_EQ(ChangeNumberEverywhere("555-0100", " 555 0199"), 3 * 60 + 4);

    for (int g : {0, 57, 99}) {
        const QByteArray now = groupBytes(g);
        ASSERT_EQ(now.size(), 30 * ContactRecord::kSize) << g;
        for (int s = 0; s < 30; ++s) {
            const ContactRecord r = ReadContactOrExit(folder(), g, s);
            EXPECT_EQ(FieldText(r.Number), "555 0199") << g << "/" << s;
            EXPECT_EQ(FieldText(r.ExtraNumber[4]), "555 0199") << g << "/" << s;
            EXPECT_EQ(FieldText(r.ExtraNumber[9]), "999") << g << "/" << s;
            EXPECT_EQ(FieldText(r.Name), QStringLiteral("Contact %1.%2").arg(g).arg(s));
        }
    }
    // The changed file keeps its permissions; the unchanged one is the very
    // same file, not written at all.
    EXPECT_EQ(FileMode(GroupFilePath(folder(), 57)), 0660);
    EXPECT_EQ(IdOf(GroupFilePath(folder(), 7)), untouched);
    EXPECT_EQ(groupBytes(7), before7);
    // The cut-off file is read as the board reads it and written whole.
    const QByteArray twelve = groupBytes(12);
    ASSERT_EQ(twelve.size(), 30 * ContactRecord::kSize);
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 12, 1).Number), "555 0199");
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 12, 2).Number), "555 01");
    for (int s = 3; s < 30; ++s) EXPECT_EQ(ReadContactOrExit(folder(), 12, s), BlankContact()) << s;
    // Groups without a file stay without one; no temporary file is left.
    EXPECT_FALSE(QFileInfo::exists(GroupFilePath(folder(), 1)));
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();

    // The same change again finds nothing and writes nothing.
    const FileId after0 = IdOf(GroupFilePath(folder(), 0));
    EXPECT_EQ(ChangeNumberEverywhere("555-0100", "1"), 0);
    EXPECT_EQ(IdOf(GroupFilePath(folder(), 0)), after0);
    EXPECT_NE(groupBytes(0), before0);
}

TEST_F(GlobalChangeTest, AnOldNumberWithNothingToDialIsRefusedAndChangesNothing) {
    fullGroup(3, "--()");
    ContactRecord r = BlankContact();
    r.Name = MakeField("Ann");
    r.Number = Stored("ext");
    r.ExtraNumber[2] = Stored("(-)");
    r.ExtraNumber[3] = Stored("555 0100");
    WriteContactOrExit(folder(), 40, 0, r);
    const QByteArray before3 = groupBytes(3), before40 = groupBytes(40);
    const FileId id3 = IdOf(GroupFilePath(folder(), 3));
    for (const char* oldBox : {"", "   ", "- ()", "((--))"}) {
        SCOPED_TRACE(oldBox);
        EXPECT_TRUE(NumberChangeRefused(QString::fromLatin1(oldBox)));
        EXPECT_EQ(ChangeNumberEverywhere(QString::fromLatin1(oldBox), "555 0199"), 0);
        EXPECT_EQ(groupBytes(3), before3);
        EXPECT_EQ(groupBytes(40), before40);
        EXPECT_EQ(IdOf(GroupFilePath(folder(), 3)), id3);
    }
    for (const char* oldBox : {"0", "(5) ,", "#", "*"})
        EXPECT_FALSE(NumberChangeRefused(QString::fromLatin1(oldBox))) << oldBox;
}

TEST_F(GlobalChangeTest, BytesAfterTheThirtiethRecordStayAsTheyWere) {
    // A file that holds more than its 30 records: a 31st record, then more
    // bytes than a copy could take in one read.
    fullGroup(5, "555 0100");
    fullGroup(6, "555 0100");
    QByteArray tail = groupBytes(5).left(ContactRecord::kSize);
    for (int i = 0; tail.size() < (3 << 20) + 17; ++i) tail += QByteArray::number(i) + ' ';
    const QByteArray thirty = groupBytes(5);
    WriteBytes(GroupFilePath(folder(), 5), thirty + tail);
    // And a file whose extra bytes are not even a whole record.
    WriteBytes(GroupFilePath(folder(), 6), groupBytes(6) + "odd");

    EXPECT_EQ(ChangeNumberEverywhere("5550100", "5550199"), 2 * 60);

    const QByteArray five = groupBytes(5);
    ASSERT_EQ(five.size(), thirty.size() + tail.size());
    EXPECT_TRUE(five.mid(thirty.size()) == tail) << "the bytes after the 30th record changed";
    for (int s = 0; s < kSlotsPerGroup; ++s)
        EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 5, s).Number), "5550199") << s;
    EXPECT_TRUE(groupBytes(6).endsWith("odd"));
    EXPECT_EQ(groupBytes(6).size(), kSlotsPerGroup * ContactRecord::kSize + 3);
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();
}

TEST_F(GlobalChangeTest, TheAddressChangeOverTheFiles) {
    ContactRecord r = BlankContact();
    r.Name = MakeField("Ann");
    r.Email = Stored("Ann@Example.org");
    r.ExtraEmail[2] = Stored("ann@example.org");
    r.ExtraEmail[3] = Raw(" ann@example.org");
    WriteContactOrExit(folder(), 3, 4, r);
    WriteContactOrExit(folder(), 60, 29, r);
    EXPECT_EQ(ChangeAddressEverywhere(" ANN@EXAMPLE.ORG ", " ann@new.example "), 4);
    const ContactRecord now = ReadContactOrExit(folder(), 60, 29);
    EXPECT_EQ(FieldText(now.Email), "ann@new.example");
    EXPECT_EQ(FieldText(now.ExtraEmail[2]), "ann@new.example");
    EXPECT_EQ(now.ExtraEmail[3], Raw(" ann@example.org"));
    EXPECT_EQ(ChangeAddressEverywhere("", "x@y"), 0);
}

TEST_F(GlobalChangeTest, AWriteFailureHalfWayLeavesEveryFileWhollyOldOrWhollyNew) {
    for (int g = 0; g < 6; ++g) fullGroup(g * 10, "555 0100");
    std::map<int, QByteArray> before;
    for (int g = 0; g < 6; ++g) before[g * 10] = groupBytes(g * 10);

    // The disk fills up once the third file is read: its new file stops
    // half written.
    std::optional<FileSizeLimit> full;
    int read = 0;
    SetStepHook([&](const char* step) {
        if (QByteArray(step) == "global change: group file read" && ++read == 3)
            full.emplace(70000);
    });
    EXPECT_THROW(ChangeNumberEverywhere("5550100", "5550199"), ProgramEnded);
    full.reset();
    SetStepHook(nullptr);
    ASSERT_FALSE(platform.dialogs.messages.empty());
    EXPECT_TRUE(platform.dialogs.messages.back().text.contains(GroupFilePath(folder(), 20)));
    EXPECT_TRUE(platform.dialogs.messages.back().text.contains(strerror(EFBIG)));
    // No file had its name replaced yet: all are wholly old, and the new
    // files already written are gone.
    for (int g = 0; g < 6; ++g) EXPECT_EQ(groupBytes(g * 10), before[g * 10]) << g;
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();

    // A failure while the new files take their names: group 40's file has
    // become a folder meanwhile, so its new file cannot take the name.
    int replaced = 0;
    SetStepHook([&](const char* step) {
        if (QByteArray(step) != "global change: group file replaced" || ++replaced != 2) return;
        QFile::remove(GroupFilePath(folder(), 40));
        QDir().mkdir(GroupFilePath(folder(), 40));
    });
    EXPECT_THROW(ChangeNumberEverywhere("5550100", "5550199"), ProgramEnded);
    SetStepHook(nullptr);
    EXPECT_TRUE(platform.dialogs.messages.back().text.contains(GroupFilePath(folder(), 40)));
    for (int g : {0, 10, 20, 30}) {
        EXPECT_EQ(groupBytes(g).size(), before[g].size()) << g;
        EXPECT_EQ(FieldText(ReadContactOrExit(folder(), g, 29).ExtraNumber[4]), "5550199") << g;
    }
    EXPECT_EQ(groupBytes(50), before[50]);
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(' ').toStdString();

    // Once the files are in order again the change completes what is left.
    QDir().rmdir(GroupFilePath(folder(), 40));
    EXPECT_EQ(ChangeNumberEverywhere("5550100", "5550199"), 60);
}

TEST_F(GlobalChangeTest, ACrashAtAnyStepLeavesEveryFileWhollyOldOrWhollyNew) {
    const auto prepare = [this] {
        for (int g = 0; g < 4; ++g) fullGroup(g, "555 0100");
    };
    prepare();
    std::map<int, QByteArray> oldBytes, newBytes;
    for (int g = 0; g < 4; ++g) oldBytes[g] = groupBytes(g);
    QStringList steps;
    SetStepHook([&steps](const char* s) { steps << QString::fromLatin1(s); });
    ASSERT_EQ(ChangeNumberEverywhere("5550100", "1"), 4 * 60);
    for (int g = 0; g < 4; ++g) newBytes[g] = groupBytes(g);
    ASSERT_EQ(steps.size(), 8);

    for (int crashAt = 0; crashAt < steps.size(); ++crashAt) {
        prepare();
        int seen = 0;
        SetStepHook([&seen, crashAt](const char*) {
            if (seen++ == crashAt) throw Crash();
        });
        EXPECT_THROW(ChangeNumberEverywhere("5550100", "1"), Crash) << crashAt;
        SetStepHook(nullptr);
        int whollyNew = 0;
        for (int g = 0; g < 4; ++g) {
            const QByteArray now = groupBytes(g);
            EXPECT_TRUE(now == oldBytes[g] || now == newBytes[g]) << crashAt << "/" << g;
            whollyNew += now == newBytes[g] ? 1 : 0;
        }
        // Every file is read and written anew before the first takes its name.
        EXPECT_EQ(whollyNew, std::max(0, crashAt - 3)) << crashAt;
        EXPECT_TRUE(hiddenFiles().isEmpty()) << crashAt;
    }
}

TEST_F(GlobalChangeTest, ARecordWrittenMeanwhileByAnotherCopyIsKept) {
    fullGroup(0, "555 0100");
    fullGroup(1, "555 0100");
    ContactRecord theirs = BlankContact();
    theirs.Name = MakeField("Theirs");
    theirs.Number = Stored("555 0100");

    // Another copy saves slot 3 of group 0 while the change holds the file
    // between reading it and replacing it: the save waits and then goes into
    // the new file.
    std::atomic<bool> saved{false};
    std::thread other;
    SetStepHook([&](const char* step) {
        if (QByteArray(step) != "global change: group file read" || other.joinable()) return;
        other = std::thread([&] {
            WriteContactOrExit(folder(), 0, 3, theirs);
            saved = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(saved) << "the save did not wait for the replacement";
    });
    EXPECT_EQ(ChangeNumberEverywhere("5550100", "1"), 2 * 60);
    SetStepHook(nullptr);
    other.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadContactOrExit(folder(), 0, 3), theirs);
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 0, 4).Number), "1");

    // A copy that opened the file before the change and writes after it:
    // the write goes into the file that has the name by then.
    const ContactRecord late = [&] {
        ContactRecord r = theirs;
        r.Name = MakeField("Late");
        return r;
    }();
    {
        DataFile opened = OpenDataFileOrExit(GroupFilePath(folder(), 1));
        EXPECT_EQ(ChangeNumberEverywhere("1", "2"), 2 * 60 - 2);
        opened.writeRecord(5, late.toBytes(), BlankContact().toBytes());
    }
    EXPECT_EQ(ReadContactOrExit(folder(), 1, 5), late);
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 1, 6).Number), "2");
    EXPECT_EQ(FieldText(ReadContactOrExit(folder(), 0, 3).Number), "555 0100");
}
