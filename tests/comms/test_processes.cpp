// Starting programs: each argument arrives as it was given, with no shell
// between.
#include "platform/linux/LinuxPlatform.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

// startDetached hands each list entry to the program as its own argument: spaces, $HOME,
// backquotes, a leading dash and an empty string arrive unchanged. Since no shell reads "; touch
// pwned", the file pwned never appears.
TEST(LinuxProcesses, ArgumentsArriveOneByOneAndUntouched) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString program = tmp.filePath("record");
    const QString out = tmp.filePath("args");
    // Writes its arguments, each followed by a NUL byte, then renames the
    // file into place so that the test never reads half of it.
    WriteBytes(program, "#!/bin/sh\n"
                        "out=\"$1\"; shift\n"
                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
                        "mv \"$out.part\" \"$out\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QStringList args = {"a b", "$HOME", "; touch pwned", "-n", "`id`", ""};
    LinuxProcesses processes;
    // The first argument is the output path, which the script shifts off; only the entries after
    // it are compared.
    ASSERT_TRUE(processes.startDetached(program, QStringList{out} + args));
    // The program runs detached, so the test polls; because of the rename in the script, the file
    // exists only once it is complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 30000));
    QList<QByteArray> got = ReadBytes(out).split('\0');
    got.removeLast();
    QList<QByteArray> expected;
    // Each argument is expected as its UTF-8 bytes.
    for (const QString& a : args) expected << a.toUtf8();
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("pwned")));
}

// Both an absolute path that does not exist and a bare name not found on PATH give false.
TEST(LinuxProcesses, MissingProgramIsReportedNotStarted) {
    LinuxProcesses processes;
    EXPECT_FALSE(processes.startDetached("/nonexistent/lnch2", {}));
    EXPECT_FALSE(processes.startDetached("tw-no-such-program-on-path", {}));
}

namespace {

// A stand-in for xdg-mime (and xdg-open) on PATH for the length of a test.
class FakeXdg {
  public:
    // Writes an xdg-mime that runs the given script body and an xdg-open that records its
    // arguments, each ending in a NUL byte, in "opened" in the same folder by way of a rename. The
    // folder is then put first on PATH.
    explicit FakeXdg(const QByteArray& mimeScript) {
        WriteBytes(dir.filePath("xdg-mime"), "#!/bin/sh\n" + mimeScript);
        WriteBytes(dir.filePath("xdg-open"),
                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" +
                       dir.filePath("opened").toUtf8() + ".part\"\nmv \"" +
                       dir.filePath("opened").toUtf8() + ".part\" \"" +
                       dir.filePath("opened").toUtf8() + "\"\n");
        for (const char* name : {"xdg-mime", "xdg-open"})
            QFile::setPermissions(dir.filePath(name),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (dir.path() + ':').toLocal8Bit() + oldPath);
    }
    // oldPath gets its value from its initializer before the constructor body runs, so the PATH
    // restored here is the one from before the constructor prefixed it.
    ~FakeXdg() { qputenv("PATH", oldPath); }
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
};

} // namespace

// available() is true only when xdg-mime exits with 0 and names a handler other than this
// program's own desktop file; a handler printed before exit code 4 does not count.
TEST(LinuxTelHandler, TheDesktopIsAskedWhileTheWindowGoesOn) {
    struct Case {
        const char* name;
        QByteArray script;
        bool available;
    } cases[] = {
        {"a phone app, slow to answer", "sleep 0.5; echo org.gnome.Calls.desktop\n", true},
        {"this program itself", "echo tarnwick-contacts.desktop\n", false},
        {"no handler", "exit 0\n", false},
        {"xdg-mime failing", "echo org.gnome.Calls.desktop; exit 4\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXdg xdg(c.script);
        // A timer of the window's event loop fires while the desktop is
        // asked: the window is never held.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        LinuxTelHandler tel;
        EXPECT_EQ(tel.available(), c.available);
        // Only the slow case takes long enough for a tick to be certain.
        if (c.script.startsWith("sleep")) {
            EXPECT_GT(ticks, 0);
        }
    }
}

TEST(LinuxTelHandler, TheLinkReachesTheOpenerAsOneArgument) {
    FakeXdg xdg("echo org.gnome.Calls.desktop\n");
    LinuxTelHandler tel;
    // The link, with its + and ;, must reach xdg-open as one argument: its 24 characters plus the
    // ending NUL make the 25 expected bytes.
    ASSERT_TRUE(tel.open("tel:+442079460000;ext=12"));
    const QString opened = xdg.dir.filePath("opened");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(opened); }, 30000));
    EXPECT_EQ(ReadBytes(opened), QByteArray("tel:+442079460000;ext=12\0", 25));
}
