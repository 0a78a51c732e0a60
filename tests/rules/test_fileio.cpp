// Opening data files, and what happens when one cannot be opened.
#include "storage/FileIO.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

using namespace tw;
using namespace tw::test;

using FileIOTest = DataTest;

// A missing file is created empty and with no dialog. Writing "xy" at offset 10 fills the gap with
// zero bytes, so the file holds 12 bytes: 10 NULs, then "xy". The inner scope destroys f before
// ReadBytes checks the result.
TEST_F(FileIOTest, OpensAMissingFileByCreatingItEmpty) {
    const QString p = data("new.dat");
    {
        DataFile f = OpenDataFileOrExit(p);
        EXPECT_EQ(f.size(), 0);
        f.write(10, "xy");
    }
    EXPECT_EQ(ReadBytes(p), QByteArray(10, '\0') + "xy");
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

// read(offset, count) returns only the bytes that exist. Offset 4 of "abcdef" with count 10 gives
// "ef", and an offset past the end gives an empty array rather than failing.
TEST_F(FileIOTest, ReadsShortAtTheEndOfTheFile) {
    WriteBytes(data("f"), "abcdef");
    DataFile f = OpenDataFileOrExit(data("f"));
    EXPECT_EQ(f.read(4, 10), QByteArray("ef"));
    EXPECT_EQ(f.read(10, 10), QByteArray());
}

// The file is set to 0444 before opening. The open is expected to add the owner write bit (0200),
// so the write of "X" at offset 0 lands and the file reads "Xbc".
TEST_F(FileIOTest, MakesAReadOnlyFileWritable) {
    const QString p = data("ro.dat");
    WriteBytes(p, "abc");
    ::chmod(QFile::encodeName(p).constData(), 0444);
    {
        DataFile f = OpenDataFileOrExit(p);
        f.write(0, "X");
    }
    EXPECT_EQ(FileMode(p) & 0200, 0200);
    EXPECT_EQ(ReadBytes(p), QByteArray("Xbc"));
}

TEST_F(FileIOTest, AccessFailureShowsTheMessageAndEndsTheProgram) {
    // A folder where the file should be: no program may open it as a file.
    QDir().mkpath(data("Group0.dat"));
    // The title, leading space included, is passed unchanged to the dialog.
    app().AppTitle = QStringLiteral(" Tarnwick Contacts");
    // Ending the program shows up as a ProgramEnded exception, so the test can inspect the single
    // dialog shown before it.
    EXPECT_THROW(OpenDataFileOrExit(data("Group0.dat")), ProgramEnded);
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    const ShownMessage& m = platform.dialogs.messages[0];
    // The first line as it always was, then the file and the system's reason
    // instead of advice about another system.
    EXPECT_EQ(m.text, "Error - One of the program's data files cannot be opened !   \r\n\r\n" +
                          data("Group0.dat") + ":   \r\nIs a directory.   ");
    EXPECT_EQ(m.title, " Tarnwick Contacts");
    EXPECT_EQ(m.icon, MessageIcon::Exclamation);
}

TEST_F(FileIOTest, UnreadableFileAndUnwritableFolderAreAccessFailures) {
    const QString unreadable = data("locked.dat");
    WriteBytes(unreadable, "secret");
    ::chmod(QFile::encodeName(unreadable).constData(), 0200);
    QDir().mkpath(root + "closed");
    ::chmod(QFile::encodeName(root + "closed").constData(), 0555);
    const QString inClosed = root + "closed/new.dat";

    // Each path runs under RunUnprivileged because a privileged user is not stopped by permission
    // bits. A result of -1 means no such user exists. In the child, 0 means exactly one dialog
    // with the EACCES text, 1 means the open returned, and 2 means a different message.
    for (const QString& p : {unreadable, inClosed}) {
        const int code = RunUnprivileged([&p] {
            try {
                OpenDataFileOrExit(p);
                return 1;
            } catch (const ProgramEnded&) {
                // Inside the unprivileged run the dialogs are reached through services() and cast
                // to the test type, not through the fixture.
                auto* d = static_cast<TestDialogs*>(services().dialogs);
                return d->messages.size() == 1 &&
                               d->messages[0].text ==
                                   OpenFailureText(FileError::FromErrno(p, EACCES))
                           ? 0
                           : 2;
            }
        });
        if (code == -1) GTEST_SKIP() << "no unprivileged user to run as";
        EXPECT_EQ(code, 0) << p.toStdString();
    }
    // The failed opens created nothing in the read-only folder and left the unreadable file's
    // content untouched.
    EXPECT_FALSE(QFileInfo::exists(inClosed));
    EXPECT_EQ(ReadBytes(unreadable), QByteArray("secret"));
}

// A missing parent folder is not created, so the open fails; only the path appearing in the text
// is checked.
TEST_F(FileIOTest, OtherOpenFailuresAreReportedAndEndTheProgram) {
    // A missing folder on the way.
    EXPECT_THROW(OpenDataFileOrExit(root + "nowhere/x.dat"), ProgramEnded);
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_TRUE(platform.dialogs.messages[0].text.contains("nowhere/x.dat"));
}
