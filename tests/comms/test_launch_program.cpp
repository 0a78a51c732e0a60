// LaunchMail with the real pieces: the Linux way of starting programs starts
// the built lnch2 beside the program, which takes "lnch.dat" and hands the
// URL to a recording stand-in for xdg-open.
#include "launcher/LaunchRules.h"
#include "platform/linux/LinuxPlatform.h"
#include "rules/Launch.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace tw;
using namespace tw::test;

namespace {

constexpr int kPatienceMs = 10000;

class LaunchProgram : public DataTest {
  protected:
    // The folders must line up: PrivateDataFolder is the folder of HandOverPath(dataHome), and
    // XDG_DATA_HOME is set to dataHome below, so the file LaunchMail writes is the one lnch2 looks
    // for.
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_TRUE(home.isValid());
        const QString dataHome = home.filePath("data");
        const QString handOver = HandOverPath(dataHome);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(handOver).path()));
        app().PrivateDataFolder = QFileInfo(handOver).path() + '/';
        // The program folder is the folder of the built lnch2 named by TW_LNCH2, so LaunchMail
        // starts that launcher.
        app().ProgramFolder = QFileInfo(QStringLiteral(TW_LNCH2)).path() + '/';
        platform.env.launcher = app().ProgramFolder;
        opened = home.filePath("opened");

        ASSERT_TRUE(QDir().mkpath(home.filePath("bin")));
        const QString standIn = home.filePath("bin/xdg-open");
        WriteBytes(standIn, "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$TW_OPENED.tmp\"\n"
                            "mv \"$TW_OPENED.tmp\" \"$TW_OPENED\"\n");
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The launcher inherits the program's environment.
        qputenv("PATH", (home.filePath("bin") + ':').toLocal8Bit() + qgetenv("PATH"));
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        qputenv("TW_OPENED", opened.toLocal8Bit());

        // Only the process service is replaced, with the real LinuxProcesses, so LaunchMail really
        // starts lnch2 while the other services stay the fixture's.
        Services s = services();
        s.processes = &processes;
        installServices(s);
    }

    // The arguments the stand-in got, once it has run.
    QList<QByteArray> openedWith() {
        if (!QTest::qWaitFor([this] { return QFileInfo::exists(opened); }, kPatienceMs)) return {};
        QByteArray all = ReadBytes(opened);
        // Removed after reading, so the next LaunchMail in the same test waits for new output
        // rather than finding the previous one.
        QFile::remove(opened);
        // Each argument ends in a NUL byte; without the chop, "mailto:a@b\0" would split into two
        // entries, the second one empty.
        if (all.endsWith('\0')) all.chop(1);
        return all.split('\0');
    }

    QTemporaryDir home;
    QString opened;
    LinuxProcesses processes;
};

} // namespace

TEST_F(LaunchProgram, MailAddressReachesTheOpenerAsExactlyOneUrl) {
    LaunchMail("a.very.long.address@example.org");
    EXPECT_EQ(openedWith(), QList<QByteArray>{"mailto:a.very.long.address@example.org"});
    // Spaces inside and around the address are kept, not trimmed.
    LaunchMail(" b@c ");
    EXPECT_EQ(openedWith(), QList<QByteArray>{"mailto: b@c "});
    LaunchMail(QStringLiteral(u"ren\u00e9@x"));
    EXPECT_EQ(openedWith(), QList<QByteArray>{QStringLiteral(u"mailto:ren\u00e9@x").toUtf8()});
    // The launcher took the hand-over file with it.
    EXPECT_FALSE(QFileInfo::exists(app().PrivateDataFolder + "lnch.dat"));
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

TEST_F(LaunchProgram, AnAddressThatWouldAddMailHeadersReachesTheOpenerAsAnAddressOnly) {
    // As typed, or as a card from elsewhere brings it.
    LaunchMail("a@b.c?bcc=x@y.z&body=Hello%20there#top");
    EXPECT_EQ(openedWith(),
              QList<QByteArray>{"mailto:a@b.c%3Fbcc%3Dx@y.z%26body%3DHello%2520there%23top"});
    // A scheme the caller already gave, even in capitals, is kept once and not prefixed again.
    LaunchMail("MAILTO:a@b.c?subject=x");
    EXPECT_EQ(openedWith(), QList<QByteArray>{"MAILTO:a@b.c%3Fsubject%3Dx"});
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

// With no lnch2 in the program folder, LaunchMail shows no message and sounds no alert, yet it has
// still written the hand-over file, which nothing then takes.
TEST_F(LaunchProgram, MissingLauncherIsIgnored) {
    app().ProgramFolder = home.filePath("nowhere") + '/';
    platform.env.launcher = app().ProgramFolder;
    LaunchMail("a@b");
    EXPECT_TRUE(platform.dialogs.messages.empty());
    EXPECT_EQ(platform.sound.alerts, 0);
    EXPECT_EQ(ReadBytes(app().PrivateDataFolder + "lnch.dat"), "mailto:a@b");
}
