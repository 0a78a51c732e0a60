// The launcher lnch2: which URLs it lets through, how it takes the hand-over
// file, and the built program with a recording stand-in for xdg-open.
#include "launcher/LaunchRules.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

TEST(LauncherRule, OnlyMailAndWebLinksPass) {
    struct Case {
        QString url;
        bool passes;
    } cases[] = {
        {"mailto:a@b", true},
        {"MAILTO:A@B", true},
        {"MailTo:someone@example.org?subject=Hi there", true},
        {"mailto:", true},
        {"mailto: a@b ", true},
        {"mailto:a@b.c%3Fbcc%3Dx@y.z%26body%3D%2525%23", true},
        {"http://x", true},
        {"https://x", true},
        {"HTTPS://example.org/a b?c=d&e=$(f);g", true},
        {QStringLiteral(u"mailto:b\u00e9a@x"), true},
        {"", false},
        {"mailto", false},
        {" mailto:a@b", false},
        {"-n", false},
        {"--help", false},
        {"-mailto:a@b", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://x", false},
        {"smb://host/share", false},
        {"mailtox:a@b", false},
        {"http//x", false},
        {"/usr/bin/xterm", false},
        {"mailto:a@b\nhttp://x", false},
        {"http://x\ty", false},
        {QStringLiteral(u"http://x\u0085"), false},
        {QString::fromLatin1("mailto:a@b\0", 11), false},
    };
    // The URL is printed with a failure, so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(LauncherMayOpen(c.url), c.passes) << c.url.toStdString();
}

// The hand-over path is the given data home, then fixed vendor and data subfolders, then lnch.dat;
// both program fixtures create the folder of this path.
TEST(LauncherRule, HandOverFileLiesInTheProgramsPrivateFolder) {
    EXPECT_EQ(HandOverPath("/home/u/.local/share"),
              "/home/u/.local/share/Tarnwick Software/TarnwickContacts_Data/lnch.dat");
}

// TakeHandOver reads the whole file as Windows-1252 text with its spaces kept and removes the file
// in every case, also when it refuses it. On success it returns the text with why left empty; on
// refusal it returns nullopt and sets a reason.
TEST(LauncherRule, HandOverIsTakenWholeAsWindows1252AndRemoved) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = tmp.filePath("lnch.dat");
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> url;
    } cases[] = {
        {"a URL", "mailto:a@b", QStringLiteral("mailto:a@b")},
        {"spaces kept", " mailto:a@b  ", QStringLiteral(" mailto:a@b  ")},
        {"Windows-1252", "mailto:b\xe9\x80@x", QStringLiteral(u"mailto:b\u00e9\u20ac@x")},
        {"empty", "", QString("")},
        {"at the limit", QByteArray(kMaxHandOverBytes, 'x'), QString(kMaxHandOverBytes, 'x')},
        {"too long", QByteArray(kMaxHandOverBytes + 1, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        QString why;
        const std::optional<QString> url = TakeHandOver(path, &why);
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(url.has_value(), why.isEmpty()) << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // The loop removed the file, so taking it once more finds no file and must fail with a reason.
    QString why;
    EXPECT_EQ(TakeHandOver(path, &why), std::nullopt);
    EXPECT_FALSE(why.isEmpty());
}

namespace {

// Runs the built lnch2 in a temporary home whose xdg-open is a stand-in that
// writes each argument it gets, followed by a NUL byte, to a file.
class LauncherProgram : public ::testing::Test {
  protected:
    // The folder of handOver is created so that tests can store the file where lnch2 looks once
    // XDG_DATA_HOME points at dataHome.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dataHome = tmp.filePath("data");
        handOver = HandOverPath(dataHome);
        opened = tmp.filePath("opened");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(handOver).path()));
        ASSERT_TRUE(QDir().mkpath(tmp.filePath("bin")));
        const QString standIn = tmp.filePath("bin/xdg-open");
        WriteBytes(standIn, "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$TW_OPENED\"\n");
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Exit code of lnch2; its standard error goes to `said`.
    int runLauncher() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", tmp.filePath("bin") + ':' + env.value("PATH"));
        env.insert("XDG_DATA_HOME", dataHome);
        env.insert("TW_OPENED", opened);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TW_LNCH2), {});
        // Returns -1 when lnch2 does not finish within 30 seconds or does not exit normally, so
        // such runs fail any EXPECT_EQ against 0.
        if (!p.waitForFinished(30000)) return -1;
        said = QString::fromLocal8Bit(p.readAllStandardError());
        // lnch2 must print nothing on standard output; it reports only on standard error.
        EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The arguments the stand-in got; empty when it never ran.
    QList<QByteArray> openedWith() const {
        if (!QFileInfo::exists(opened)) return {};
        // Each argument ends in a NUL byte, so the split leaves an empty last entry:
        // "mailto:a@b\0" splits to "mailto:a@b" and "", and removeLast drops the "".
        QList<QByteArray> args = ReadBytes(opened).split('\0');
        args.removeLast();
        return args;
    }

    QTemporaryDir tmp;
    QString dataHome, handOver, opened, said;
};

} // namespace

TEST_F(LauncherProgram, HandsExactlyTheURLToXdgOpenAsOneArgument) {
    struct Case {
        QByteArray stored;
        QByteArray argument;
    } cases[] = {
        {"mailto:a@b", "mailto:a@b"},
        {"MAILTO:Someone@Example.ORG", "MAILTO:Someone@Example.ORG"},
        {"mailto:", "mailto:"},
        {"mailto: a b@c ", "mailto: a b@c "},
        {"https://example.org/?q=a b&x=$(id);`id`|*", "https://example.org/?q=a b&x=$(id);`id`|*"},
        {"mailto:b\xe9\x61@x", "mailto:b\xc3\xa9\x61@x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Removed first so that output from the previous case cannot pass for this one.
        QFile::remove(opened);
        WriteBytes(handOver, c.stored);
        EXPECT_EQ(runLauncher(), 0) << said.toStdString();
        EXPECT_EQ(openedWith(), QList<QByteArray>{c.argument});
        EXPECT_FALSE(QFileInfo::exists(handOver));
    }
}

TEST_F(LauncherProgram, RefusedLinksOpenNothing) {
    const QByteArray refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "-n",
        "--help",
        "",
        "mailto:a@b\n--x",
        QByteArray(kMaxHandOverBytes + 1, 'x'),
    };
    for (const QByteArray& stored : refused) {
        SCOPED_TRACE(stored.left(40).toStdString());
        WriteBytes(handOver, stored);
        EXPECT_NE(runLauncher(), 0);
        EXPECT_TRUE(said.startsWith("lnch2: ")) << said.toStdString();
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(opened));
        EXPECT_FALSE(QFileInfo::exists(handOver));
    }
}

// Without a hand-over file lnch2 fails, and its error line names lnch.dat.
TEST_F(LauncherProgram, WithoutAHandOverFileNothingIsOpened) {
    EXPECT_NE(runLauncher(), 0);
    EXPECT_TRUE(said.contains("lnch.dat")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(opened));
}
