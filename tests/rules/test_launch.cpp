// LaunchMail and LaunchUrl: the "mailto:" rule, the hand-over file and the
// start of the launcher, with the recording test processes. The built lnch2
// started by LaunchMail is in tests/comms/test_launch_program.cpp.
#include "rules/Launch.h"
#include "storage/FileIO.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tw;
using namespace tw::test;

namespace {

// Points the program folder at prog/ and the private data folder at private/; only private/ is
// created, because that is where the hand-over file is written.
class LaunchTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        app().ProgramFolder = path("prog/");
        app().PrivateDataFolder = path("private/");
        QDir().mkpath(path("private"));
    }
    // The hand-over file lnch.dat in the private data folder, which the launcher is given the URL
    // through.
    QString handOver() const { return path("private/lnch.dat"); }
    // The launcher was started once more, as lnch2 beside the program, with
    // no arguments.
    void expectLauncherStarted(size_t times) {
        // The list of started processes grows over the whole test, so times is the running total
        // of launches, not the launches of one step.
        ASSERT_EQ(platform.processes.started.size(), times);
        for (const StartedProcess& p : platform.processes.started) {
            EXPECT_EQ(p.program, path("prog/lnch2"));
            EXPECT_EQ(p.args, QStringList());
        }
    }
};

} // namespace

// Only the first seven characters are compared with "mailto:", ignoring case; a leading space,
// "mailto" without a colon or "mailto;" do not count, so " mailto:a@b" becomes "mailto:
// mailto:a@b".
TEST(MailUrl, MailtoAddedUnlessTheFirstSevenCharactersAreMailtoInAnyCase) {
    struct Case {
        QString address;
        QString url;
    } cases[] = {
        {"a@b", "mailto:a@b"},
        {"MAILTO:X@Y", "MAILTO:X@Y"},
        {"MailTo:x@y", "MailTo:x@y"},
        {"mailto:", "mailto:"},
        {" a@b ", "mailto: a@b "},
        {"", "mailto:"},
        {" mailto:a@b", "mailto: mailto:a@b"},
        {"mailto", "mailto:mailto"},
        {"mailtoa@b", "mailto:mailtoa@b"},
        {"mailto;a@b", "mailto:mailto;a@b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailUrl(c.address), c.url) << "[" << c.address.toStdString() << "]";
}

// Characters that would start a query or fragment (?, =, &, #), and %, /, [ and ], are
// percent-encoded, so an address cannot add headers or a body; an address already encoded, such as
// %3F, is encoded again to %253F.
TEST(MailUrl, AnAddressAddsNoHeaderNorAnythingElseToTheUrl) {
    struct Case {
        QString address;
        QString url;
    } cases[] = {
        {"a@b.c?bcc=x@y.z&body=hi", "mailto:a@b.c%3Fbcc%3Dx@y.z%26body%3Dhi"},
        {"a@b.c?subject=Win", "mailto:a@b.c%3Fsubject%3DWin"},
        {"mailto:a@b.c?cc=x@y.z", "mailto:a@b.c%3Fcc%3Dx@y.z"},
        {"MailTo:a@b.c&to=x@y.z", "MailTo:a@b.c%26to%3Dx@y.z"},
        {"a@b.c#frag", "mailto:a@b.c%23frag"},
        {"100%@b.c", "mailto:100%25@b.c"},
        {"a%3Fbcc@b.c", "mailto:a%253Fbcc@b.c"},
        {"a/b@[10.0.0.1]", "mailto:a%2Fb@%5B10.0.0.1%5D"},
        // What RFC 6068 lets stand in an address stays as it is.
        {"o'hara+tag!x$*(y)@b.c", "mailto:o'hara+tag!x$*(y)@b.c"},
        {"a@b.c, d@e.f", "mailto:a@b.c, d@e.f"},
        {"  Ann <ann@x.org> ", "mailto:  Ann <ann@x.org> "},
        {QStringLiteral(u"ren\u00e9@x"), QStringLiteral(u"mailto:ren\u00e9@x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailUrl(c.address), c.url) << "[" << c.address.toStdString() << "]";
}

// The URL is written in the single-byte code page, so é and € become one byte each in the
// hand-over file.
TEST_F(LaunchTest, MailAddressIsHandedOverAsTheUrlAndTheLauncherStarted) {
    struct Case {
        QString address;
        QByteArray file;
    } cases[] = {
        {"MAILTO:X@Y", "MAILTO:X@Y"},
        {" a@b ", "mailto: a@b "},
        {"", "mailto:"},
        {"someone@example.org", "mailto:someone@example.org"},
        {QStringLiteral(u"ren\u00e9\u20ac@x"), "mailto:ren\xe9\x80@x"},
    };
    // Counts the launches so far, so each case checks the running total of starts.
    size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        LaunchMail(c.address);
        EXPECT_EQ(ReadBytes(handOver()), c.file);
        expectLauncherStarted(++n);
    }
    EXPECT_TRUE(platform.dialogs.messages.empty());
    EXPECT_EQ(platform.sound.alerts, 0);
}

// A URL gets neither the mailto: prefix nor any encoding; the file holds exactly the text given.
TEST_F(LaunchTest, UrlIsHandedOverAsItIs) {
    LaunchUrl("https://example.org/upgrades?v=2.06");
    EXPECT_EQ(ReadBytes(handOver()), "https://example.org/upgrades?v=2.06");
    // What the launcher lets through is its own decision.
    LaunchUrl("file:///etc/passwd");
    EXPECT_EQ(ReadBytes(handOver()), "file:///etc/passwd");
    expectLauncherStarted(2);
}

// Each write cuts the file to the new URL, so a shorter URL leaves no tail of an earlier longer
// one, even from a 10000-byte file written by something else.
TEST_F(LaunchTest, ShorterUrlAfterALongerOneLeavesNoTail) {
    LaunchMail("a.very.long.address@example.org");
    EXPECT_EQ(ReadBytes(handOver()), "mailto:a.very.long.address@example.org");
    LaunchMail("b@c");
    EXPECT_EQ(ReadBytes(handOver()), "mailto:b@c");
    LaunchMail("");
    EXPECT_EQ(ReadBytes(handOver()), "mailto:");
    // A file left by someone else, longer than any URL, is cut too.
    WriteBytes(handOver(), QByteArray(10000, 'x'));
    LaunchUrl("http://x");
    EXPECT_EQ(ReadBytes(handOver()), "http://x");
}

// Even with the common data folder in use, the hand-over file goes to the private folder and to
// neither data folder.
TEST_F(LaunchTest, CommonDataFolderActiveStillWritesToThePrivateFolder) {
    QDir().mkpath(path("common"));
    app().CommonDataFolder = path("common/");
    app().DataFolder = path("common/");
    LaunchMail("a@b");
    EXPECT_EQ(ReadBytes(handOver()), "mailto:a@b");
    EXPECT_FALSE(QFileInfo::exists(path("common/lnch.dat")));
    EXPECT_FALSE(QFileInfo::exists(path("data/lnch.dat")));
}

// A launcher that fails to start is still recorded as one start, and the user sees no message and
// hears no alert.
TEST_F(LaunchTest, MissingLauncherDoesNothingVisible) {
    platform.processes.starts = false;
    LaunchMail("a@b");
    expectLauncherStarted(1);
    EXPECT_TRUE(platform.dialogs.messages.empty());
    EXPECT_EQ(platform.sound.alerts, 0);
}

// Three addresses and one URL that the code page cannot hold: no file is written, nothing is
// started, and there is one alert for each, four in all.
TEST_F(LaunchTest, TextTheCodePageCannotHoldIsRefusedWithTheAlertSound) {
    for (const QString& address :
         {QStringLiteral(u"\u4e2d\u6587@example.org"), QStringLiteral(u"a@b\U0001F600"),
          QStringLiteral(u"\u0141ukasz@x.pl")}) {
        SCOPED_TRACE(address.toStdString());
        LaunchMail(address);
    }
    LaunchUrl(QStringLiteral(u"https://b\u00fccher.\u0441\u0430\u0439\u0442/"));
    EXPECT_FALSE(QFileInfo::exists(handOver()));
    EXPECT_TRUE(platform.processes.started.empty());
    EXPECT_EQ(platform.sound.alerts, 4);
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

TEST_F(LaunchTest, HandOverFileIsADataFile) {
    // A link at its name is never followed: the program ends with the data
    // file message, and the link's target is untouched.
    WriteBytes(path("target"), "keep");
    ASSERT_TRUE(QFile::link(path("target"), handOver()));
    EXPECT_THROW(LaunchMail("a@b"), ProgramEnded);
    EXPECT_EQ(ReadBytes(path("target")), "keep");
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_TRUE(platform.dialogs.messages[0].text.startsWith(QLatin1String(kOpenFailureText)));
    EXPECT_TRUE(platform.processes.started.empty());
}

// With a helper folder set, lnch2 is started from that folder instead of the program folder.
TEST_F(LaunchTest, AnInstalledProgramStartsTheLauncherFromItsHelperFolder) {
    platform.env.launcher = QStringLiteral("/usr/libexec/tarnwick-contacts");
    LaunchUrl(QStringLiteral("https://example.org/"));
    ASSERT_EQ(platform.processes.started.size(), 1u);
    EXPECT_EQ(platform.processes.started[0].program, "/usr/libexec/tarnwick-contacts/lnch2");
}
