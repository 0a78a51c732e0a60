// Starting programs: each argument arrives as it was given, with no shell
// between.
#include "platform/linux/LinuxPlatform.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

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
    ASSERT_TRUE(processes.startDetached(program, QStringList{out} + args));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 30000));
    QList<QByteArray> got = ReadBytes(out).split('\0');
    got.removeLast();
    QList<QByteArray> expected;
    for (const QString& a : args) expected << a.toUtf8();
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("pwned")));
}

TEST(LinuxProcesses, MissingProgramIsReportedNotStarted) {
    LinuxProcesses processes;
    EXPECT_FALSE(processes.startDetached("/nonexistent/lnch2", {}));
    EXPECT_FALSE(processes.startDetached("tw-no-such-program-on-path", {}));
}
