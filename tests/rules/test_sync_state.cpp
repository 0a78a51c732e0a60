// The sync state of a data folder and the user's sync settings, in real
// files in a temporary folder.
#include "storage/SyncSettings.h"
#include "storage/SyncState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tw;

namespace {

// Two entries plus one waiting href. The second entry copies the first but has no slot (-1, -1),
// is dirty and has its own href. The card holds a NUL and a 0xFF byte among its 15 bytes, and the
// hash holds 32 bytes, so binary bytes must survive the round trip.
SyncState Sample() {
    SyncState s;
    s.bookUrl = "https://dav.example/book/";
    s.syncToken = "http://radicale.org/ns/sync/abc";
    SyncEntry e;
    e.group = 3;
    e.slot = 29;
    e.uid = "urn:uuid:1";
    e.href = "/book/1.vcf";
    e.etag = "\"7\"";
    e.card = QByteArray("BEGIN:VCARD\r\n\x00\xff", 15);
    e.localHash = QByteArray(32, '\x5a');
    e.category = "Friends";
    s.entries << e;
    e.group = e.slot = -1;
    e.dirty = true;
    e.href = "/book/2.vcf";
    s.entries << e;
    s.waiting << "/book/w.vcf";
    return s;
}

void Write(const QString& path, const QByteArray& bytes) {
    // Replaces the file's content. The ASSERT returns only from this helper, not from the test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(SyncState, WrittenAndReadBackInASubfolderOfTheDataFolder) {
    QTemporaryDir dir;
    const QString data = dir.path() + "/";
    // Setgid plus group rwx on the data folder. The sync subfolder is expected to come out with
    // the same 02770 mode.
    ASSERT_TRUE(::chmod(QFile::encodeName(data).constData(), 02770) == 0);
    // With no state written yet, reading gives an empty SyncState, not an error.
    EXPECT_EQ(*ReadSyncState(data), SyncState{});
    ASSERT_TRUE(WriteSyncState(data, Sample()));
    EXPECT_EQ(*ReadSyncState(data), Sample());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(SyncFolderPath(data)).constData(), &st), 0);
    // Masking with 07777 compares the permission bits and the setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 02770u);
    // Nothing else lands in the data folder itself.
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(SyncState, ADamagedStateIsAClearErrorNeverACrash) {
    QTemporaryDir dir;
    const QString data = dir.path() + "/";
    ASSERT_TRUE(WriteSyncState(data, Sample()));
    QFile f(SyncFolderPath(data) + "state.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // Each case is a state file that must be refused with a reason mentioning "damaged":
    // truncated, empty, an array, an unknown format, group 300, an empty href, a card value with
    // foreign characters, and 4096 NUL bytes.
    const QByteArray cases[] = {
        good.left(good.size() / 2),
        "",
        "[]",
        QByteArray(good).replace("\"format\":1", "\"format\":9"),
        QByteArray(good).replace("\"group\":3", "\"group\":300"),
        QByteArray(good).replace("\"href\":\"/book/1.vcf\"", "\"href\":\"\""),
        QByteArray(good).replace("\"card\":\"", "\"card\":\"!!"),
        QByteArray(4096, '\0'),
    };
    for (const QByteArray& bad : cases) {
        Write(SyncFolderPath(data) + "state.json", bad);
        const Result<SyncState> r = ReadSyncState(data);
        ASSERT_FALSE(r) << bad.left(80).constData();
        EXPECT_TRUE(r.error().reason.contains("damaged")) << r.error().reason.toStdString();
    }
}

TEST(SyncState, OnlyOneCopySyncsAFolderAndALeftLockIsTakenOver) {
    QTemporaryDir dir;
    const QString data = dir.path() + "/";
    {
        SyncLock first(data);
        ASSERT_TRUE(first.status());
        SyncLock second(data);
        ASSERT_FALSE(second.status());
        EXPECT_EQ(second.status().error().reason, "another copy is syncing");
    }
    EXPECT_TRUE(SyncLock(data).status());
    // A copy that died holding the lock.
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(SyncFolderPath(data) + "sync.lock");
        lock.tryLock(0);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(QFile::exists(SyncFolderPath(data) + "sync.lock"));
    EXPECT_TRUE(SyncLock(data).status());
}

TEST(SyncSettings, KeptInAFileOfTheirOwnAndBadValuesRefused) {
    QTemporaryDir dir;
    // The cfg folders do not exist yet. Reading a missing file gives default settings.
    const QString path = dir.path() + "/cfg/tarnwick-contacts/sync.conf";
    EXPECT_EQ(*ReadSyncSettings(path), SyncSettings{});
    SyncSettings s;
    s.serverUrl = "https://dav.example/";
    s.userName = "anna";
    s.bookUrl = "https://dav.example/anna/book/";
    s.bookName = "Tarnwick Contacts";
    s.incomingGroup = 7;
    s.enabled = true;
    s.dataFolder = "/home/anna/.local/share/Tarnwick/Contacts/";
    ASSERT_TRUE(WriteSyncSettings(path, s));
    EXPECT_EQ(*ReadSyncSettings(path), s);
    // The written file must not be readable by group or others.
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    struct Case {
        const char* what;
        std::function<void(SyncSettings&)> change;
    } bad[] = {
        {"group 0", [](SyncSettings& x) { x.incomingGroup = 0; }},
        {"group 101", [](SyncSettings& x) { x.incomingGroup = 101; }},
        {"ftp", [](SyncSettings& x) { x.serverUrl = "ftp://dav.example/"; }},
        {"password in the URL", [](SyncSettings& x) { x.serverUrl = "https://a:pw@dav.example/"; }},
        {"two lines", [](SyncSettings& x) { x.userName = "anna\nenabled=false"; }},
        {"enabled without a user", [](SyncSettings& x) { x.userName.clear(); }},
        {"a relative data folder", [](SyncSettings& x) { x.dataFolder = "Contacts/"; }},
        {"a data folder of two lines", [](SyncSettings& x) { x.dataFolder = "/a\nenabled=false"; }},
    };
    // Each bad change must be named by SyncSettingsProblem and refused by WriteSyncSettings, and
    // the file must still read back as s.
    for (const Case& c : bad) {
        SyncSettings x = s;
        c.change(x);
        EXPECT_FALSE(SyncSettingsProblem(x).isEmpty()) << c.what;
        EXPECT_FALSE(WriteSyncSettings(path, x)) << c.what;
        EXPECT_EQ(*ReadSyncSettings(path), s) << c.what;
    }
    // Hand-written files with a value that does not parse, a line that is no key=value pair, or a
    // group out of range must fail to read.
    for (const QByteArray& text : {QByteArray("incomingGroup=abc\n"), QByteArray("enabled=yes\n"),
                                   QByteArray("garbage\n"), QByteArray("incomingGroup=300\n")}) {
        Write(path, text);
        EXPECT_FALSE(ReadSyncSettings(path)) << text.constData();
    }
}

// One book, one data folder: the private and the shared data never flow into
// each other through the server.
TEST(SyncSettings, SyncKeepsToTheDataFolderItWasSetUpFor) {
    SyncSettings s;
    s.dataFolder = "/var/lib/tarnwick-contacts/";
    // The same folder with or without the trailing slash is accepted.
    EXPECT_EQ(SyncFolderProblem(s, "/var/lib/tarnwick-contacts/"), QString());
    EXPECT_EQ(SyncFolderProblem(s, "/var/lib/tarnwick-contacts"), QString());
    // Another folder gives a message naming both folders and --sync-setup.
    const QString other = SyncFolderProblem(s, "/home/anna/.local/share/Tarnwick/Contacts/");
    EXPECT_TRUE(other.contains("/var/lib/tarnwick-contacts/") &&
                other.contains("/home/anna/.local/share/Tarnwick/Contacts/") &&
                other.contains("--sync-setup"))
        << other.toStdString();
    s.dataFolder.clear();
    // With no data folder recorded, any folder is accepted.
    EXPECT_EQ(SyncFolderProblem(s, "/anywhere/"), QString());
}
