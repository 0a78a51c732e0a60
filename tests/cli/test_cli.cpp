// The built program with --export-vcard and --import-vcard: run in a
// temporary home folder without any display, it answers on standard output
// and standard error and ends with the exit status it documents.
#include "model/Records.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

struct Answer {
    int code = -1;
    QString out, err;
};

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        root = home.path() + '/';
    }

    // The private data folder of the temporary home.
    QString dataFolder() const {
        return root + ".local/share/Tarnwick Software/TarnwickContacts_Data/";
    }
    // Settings that choose the private data, which an administrator (root,
    // who runs CI) would not get by default.
    void choosePrivateData() {
        QDir().mkpath(dataFolder());
        SettingsRecord s;
        s.Column2Group = 1;
        s.Column3Group = 2;
        s.DataLocation = 0;
        WriteBytes(dataFolder() + "Dial.ini", s.toBytes());
    }

    Answer run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* gone :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "QT_QPA_PLATFORM"})
            env.remove(gone);
        env.insert("HOME", home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(TW_APP, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        Answer r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir home;
    QString root;
};

} // namespace

TEST_F(CommandLine, HelpNamesTheVCardCommands) {
    const Answer r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* text :
         {"--export-vcard FILE", "--import-vcard FILE --group N", "1 to 100", "--sync "})
        EXPECT_TRUE(r.out.contains(text)) << text;
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(CommandLine, WrongOptionsAreRefusedBeforeAnythingIsTouched) {
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--import-vcard", "a.vcf"}, "--import-vcard needs --group N"},
        {{"--group", "3"}, "--group goes with --import-vcard"},
        {{"--import-vcard", "a.vcf", "--group", "101"}, "from 1 to 100, not 101"},
        {{"--group=0", "--import-vcard=a.vcf"}, "from 1 to 100, not 0"},
        {{"--import-vcard", "a.vcf", "--group", "two"}, "not two"},
        {{"--export-vcard"}, "--export-vcard needs a value"},
        {{"--export-vcard", "a.vcf", "--import-vcard", "b.vcf", "--group", "1"}, "goes alone"},
        {{"--export-vcard", "a.vcf", "--export-vcard", "b.vcf"}, "given twice"},
        {{"--export-vcard="}, "the file name is empty"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--sync", "--export-vcard", "a.vcf"}, "--sync goes alone"},
        {{"--sync", "--sync"}, "--sync is given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Answer r = run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("tarnwick-contacts: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(CommandLine, HelpNamesTheSyncSetup) {
    const Answer r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* text :
         {"--sync-setup URL --user NAME", "[--collection NAME]",
          "[--incoming-group N] [--password-stdin]", "--sync-setup --off", "\"Tarnwick Contacts\""})
        EXPECT_TRUE(r.out.contains(text)) << text;
}

// Wrong options of --sync-setup: refused with the usage, exit status 2,
// nothing asked and nothing written; a password typed on the command line by
// mistake is never repeated.
TEST_F(CommandLine, SyncSetupRefusesWrongOptionsWithItsUsage) {
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--sync-setup"}, "the server's address, or --off"},
        {{"--sync-setup", "https://dav.example.org/"}, "--user NAME"},
        {{"--sync-setup", "--off", "--user", "anna"}, "--off goes alone"},
        {{"--sync-setup", "https://dav.example.org/", "--user", "anna", "--incoming-group", "0"},
         "from 1 to 100"},
        {{"--sync-setup", "http://dav.example.org/", "--user", "anna"}, "unencrypted"},
        {{"--sync-setup", "https://anna:hunter2@dav.example.org/", "--user", "anna"}, "--user"},
        {{"--sync-setup", "https://dav.example.org/", "--user", "anna", "hunter2"},
         "never given on the command line"},
        {{"--sync-setup", "https://dav.example.org/", "--user", "anna", "--export-vcard", "a.vcf"},
         "unknown option --export-vcard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Answer r = run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("tarnwick-contacts: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usage: tarnwick-contacts --sync-setup URL --user NAME"));
        EXPECT_FALSE(r.err.contains("hunter2"));
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(CommandLine, SyncThatIsNotSetUpSaysHowToSetItUp) {
    const Answer r = run({"--sync"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("tarnwick-contacts: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("not set up")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--sync-setup")) << r.err.toStdString();
}

// Sync set up for another data folder than the one the program shows (the
// options switched between the private and the shared data) leaves this one
// alone and says why.
TEST_F(CommandLine, SyncKeepsToTheDataFolderItWasSetUpFor) {
    choosePrivateData();
    QDir().mkpath(root + ".config/tarnwick-contacts");
    WriteBytes(root + ".config/tarnwick-contacts/sync.conf",
               "server=https://dav.example.org/\nuser=anna\n"
               "book=https://dav.example.org/anna/book/\nbookName=Book\nincomingGroup=100\n"
               "enabled=true\ndataFolder=/var/lib/tarnwick-contacts/\n");
    const Answer r = run({"--sync"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Sync is set up for the data folder /var/lib/tarnwick-contacts/, "
                               "and the program now shows " +
                               dataFolder()))
        << r.err.toStdString();
}

TEST_F(CommandLine, ImportAndExportWorkWithoutADisplay) {
    choosePrivateData();
    WriteBytes(root + "cards.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Frank Dawson\r\n"
                                   "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nameless;No\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\nVERSION:4.0\nFN:Ren\xc3\xa9"
                                   "e\nNOTE:one\\ntwo\n"
                                   "END:VCARD\n");
    Answer r = run({"--import-vcard", "cards.vcf", "--group", "2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Imported 2 contacts into group 2; 0 did not fit; 1 skipped.\n");
    EXPECT_EQ(r.err, "tarnwick-contacts: card 2 (line 6): it has no name (FN); not imported\n");
    const QByteArray group = ReadBytes(dataFolder() + "Group1.dat");
    ASSERT_EQ(group.size(), 2 * ContactRecord::kSize);
    EXPECT_EQ(ReadBytes(dataFolder() + "Group1.1"), "one\r\ntwo");

    r = run({"--export-vcard", "out.vcf"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Exported 2 contacts from 1 group to " + root + "out.vcf.\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QByteArray exported = ReadBytes(root + "out.vcf");
    EXPECT_TRUE(exported.startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Frank Dawson\r\n"));
    EXPECT_TRUE(exported.contains("FN:Ren\xc3\xa9"
                                  "e\r\nNOTE:one\\ntwo\r\n"));
    EXPECT_EQ(exported.count("X-TARNWICK-GROUP:2\r\n"), 2);

    // Back into the emptied group: the same bytes.
    for (const QString& n : QDir(dataFolder()).entryList({"Group1.*"}))
        QFile::remove(dataFolder() + n);
    r = run({"--import-vcard=" + root + "out.vcf", "--group=2"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Imported 2 contacts into group 2; 0 did not fit; 0 skipped.\n");
    EXPECT_EQ(ReadBytes(dataFolder() + "Group1.dat"), group);

    // A file that is no vCard: refused, nothing written.
    WriteBytes(root + "junk.vcf", QByteArray("\x7f"
                                             "ELF\x02\x01\x01\x00\x00",
                                             9));
    r = run({"--import-vcard", "junk.vcf", "--group", "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("tarnwick-contacts: " + root +
                                 "junk.vcf is not imported: it "
                                 "holds binary data"))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dataFolder() + "Group2.dat"));
}

TEST_F(CommandLine, ADataFileThatCannotBeReadIsSaidOnStandardError) {
    choosePrivateData();
    // A link at a data file's name is never followed.
    ASSERT_TRUE(QFile::link(root + "elsewhere.dat", dataFolder() + "Group4.dat"));
    const Answer r = run({"--export-vcard", "out.vcf"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, "tarnwick-contacts: Error - The data file " + dataFolder() +
                         "Group4.dat cannot be read: Too many levels of symbolic links.\n");
    EXPECT_FALSE(QFile::exists(root + "out.vcf"));
}

TEST_F(CommandLine, WhatACardHoldsNeverReachesTheTerminalAsItIs) {
    choosePrivateData();
    // A title change, a cleared screen, a forged result line and a zero
    // byte, in names, in a file whose own name holds a line break.
    const QString file = root + "cards\nImported 30 contacts.vcf";
    WriteBytes(file,
               "BEGIN:VCARD\r\nFN:\x1b]0;owned\x07\x1b[2J\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nFN:Ann\\nImported 30 contacts into group 1.\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nFN;ENCODING=QUOTED-PRINTABLE:Bob=00 the rest\r\nEND:VCARD\r\n");
    const Answer r = run({"--import-vcard", file, "--group", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Imported 0 contacts into group 1; 0 did not fit; 3 skipped.\n");
    const QStringList lines = r.err.split('\n');
    ASSERT_EQ(lines.size(), 4) << r.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"tarnwick-contacts: card 1 (line 1) \u201C\\x1B]0;owned\\x07"
                                    "\\x1B[2J\u201D: "))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"tarnwick-contacts: card 2 (line 4) \u201C"
                                    "Ann\\nImported 30 contacts into group 1.\u201D: "))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"tarnwick-contacts: card 3 (line 7) \u201C"
                                    "Bob\\x00 the rest\u201D: "))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith("; not imported")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "");
    EXPECT_FALSE(r.err.contains(QChar(0x1b)));

    // The file's name is the user's own, and still shown on one line.
    const Answer gone = run({"--import-vcard", root + "no\x1b[2Jsuch\n.vcf", "--group", "1"});
    EXPECT_EQ(gone.err, "tarnwick-contacts: " + root +
                            "no\\x1B[2Jsuch\\n.vcf is not imported: No such file or directory\n");
}
