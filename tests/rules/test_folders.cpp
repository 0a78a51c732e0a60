// Folder resolution, the version gate and the administrator probe.
#include "storage/FileIO.h"
#include "storage/Folders.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

using namespace tw;
using namespace tw::test;

using FoldersTest = DataTest;

// ResolveFolders derives every folder from the fixture's platform environment under root, each
// ending in one slash. The private folder sits two levels below the application data folder, and
// both levels are created with mode 0700.
TEST_F(FoldersTest, PrivateFolderLiesBelowTheApplicationDataFolder) {
    ResolveFolders();
    const AppState& a = app();
    EXPECT_EQ(a.ProgramFolder, root + "prog/");
    EXPECT_EQ(a.CommonDataFolder, root + "prog/Data/");
    EXPECT_EQ(a.WindowsFolder, root + "etc/");
    EXPECT_EQ(a.UserName, "user1");
    EXPECT_EQ(a.PrivateDataFolder, root + "appdata/Tarnwick Software/TarnwickContacts_Data/");
    EXPECT_TRUE(QFileInfo(a.CommonDataFolder).isDir());
    EXPECT_TRUE(QFileInfo(a.PrivateDataFolder).isDir());
    // Readable by its user only, both levels.
    EXPECT_EQ(FileMode(a.PrivateDataFolder), 0700);
    EXPECT_EQ(FileMode(root + "appdata/Tarnwick Software"), 0700);
}

// With the application data folder given as "<bad>" and no user name, the fallback goes under root
// + "homes", with "All Users" as the user part. Every level of ".local/share/..." is created,
// since the full path exists afterwards.
TEST_F(FoldersTest, WithoutApplicationDataFolderOrUserTheFallbackIsBuiltLevelByLevel) {
    platform.env.appData = QStringLiteral("<bad>");
    platform.env.user.clear();
    QDir().mkpath(root + "homes");
    ResolveFolders();
    const QString expected =
        root + "homes/All Users/.local/share/Tarnwick Software/TarnwickContacts_Data/";
    EXPECT_EQ(app().PrivateDataFolder, expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(app().UserName, "");
}

// With a user name set, it takes the place of "All Users" in the same fallback path.
TEST_F(FoldersTest, FallbackUsesTheUserName) {
    platform.env.appData = QStringLiteral("<bad>");
    QDir().mkpath(root + "homes");
    ResolveFolders();
    EXPECT_EQ(app().PrivateDataFolder,
              root + "homes/user1/.local/share/Tarnwick Software/TarnwickContacts_Data/");
}

// WithSlash appends "/" only when the path does not already end in one. So "/" stays "/", and a
// program folder already ending in a slash is not doubled.
TEST_F(FoldersTest, FoldersGetOneSlashOnly) {
    EXPECT_EQ(WithSlash("/"), "/");
    EXPECT_EQ(WithSlash("/opt/tc"), "/opt/tc/");
    EXPECT_EQ(WithSlash("/opt/tc/"), "/opt/tc/");
    platform.env.program = root + "prog/";
    ResolveFolders();
    EXPECT_EQ(app().ProgramFolder, root + "prog/");
}

// MakeFolder creates a single level and reports nothing. An existing folder is left alone, and a
// folder whose parent is missing is simply not created.
TEST_F(FoldersTest, MakeFolderCreatesOneLevelAndIgnoresFailures) {
    MakeFolder(root + "one/");
    EXPECT_TRUE(QFileInfo(root + "one").isDir());
    MakeFolder(root + "one/"); // exists: ignored
    MakeFolder(root + "missing/two/");
    EXPECT_FALSE(QFileInfo(root + "missing").exists());
}

TEST_F(FoldersTest, VersionGate) {
    ResolveFolders();
    const QString verInf = app().PrivateDataFolder + "Ver.inf";
    struct Case {
        OsVersion v;
        bool starts;
    } cases[] = {{{5, 1}, true}, {{5, 0}, true}, {{4, 10}, true}, {{6, 0}, false}};
    for (const Case& c : cases) {
        platform.env.version = c.v;
        EXPECT_EQ(VersionGateAllowsStartOrExit(), c.starts) << c.v.major << "." << c.v.minor;
        EXPECT_FALSE(QFileInfo::exists(verInf));
    }
}

// The private folder is made 0555 while its parents are opened to 0755, so an unprivileged user
// can reach the folder but not write in it. The gate must then end the program with the
// open-failure message naming Ver.inf.
TEST_F(FoldersTest, UnwritablePrivateFolderStopsAtTheVersionProbe) {
    ResolveFolders();
    const QString folder = app().PrivateDataFolder;
    ::chmod(QFile::encodeName(root + "appdata").constData(), 0755);
    ::chmod(QFile::encodeName(root + "appdata/Tarnwick Software").constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    const int code = RunUnprivileged([] {
        try {
            VersionGateAllowsStartOrExit();
            return 1;
        } catch (const ProgramEnded&) {
            const auto& m = services().dialogs;
            auto* d = static_cast<TestDialogs*>(m);
            // A result of 0 means one dialog that starts with kOpenFailureText and names Ver.inf.
            // A result of 1 means the gate returned, and 2 means a different message.
            return d->messages.size() == 1 &&
                           d->messages[0].text.startsWith(QString::fromLatin1(kOpenFailureText)) &&
                           d->messages[0].text.contains("Ver.inf")
                       ? 0
                       : 2;
        }
    });
    if (code == -1) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(code, 0);
}

// AdministratorProbe reports the platform's admin flag, checked in both directions.
TEST_F(FoldersTest, AdministratorProbeAsksThePlatform) {
    platform.env.admin = true;
    EXPECT_TRUE(AdministratorProbe());
    platform.env.admin = false;
    EXPECT_FALSE(AdministratorProbe());
}

TEST_F(FoldersTest, AnInstalledProgramSharesItsDataInTheFolderThePackageMade) {
    struct Case {
        const char* what;
        bool installed;
        bool folderExists;
        QString common;
        bool missing;
    } cases[] = {
        {"from the build tree", false, false, root + "prog/Data/", false},
        {"installed", true, true, root + "var/lib/tarnwick-contacts/", false},
        {"installed, folder removed", true, false, root + "var/lib/tarnwick-contacts/", true},
    };
    // Both candidate folders are removed at the start of each case, so a folder made by one case
    // cannot satisfy the next.
    for (const Case& c : cases) {
        QDir(root + "var").removeRecursively();
        QDir(root + "prog/Data").removeRecursively();
        // An empty shared path means running from the build tree, where the common folder is
        // prog/Data/. A set shared path becomes the common folder with a trailing slash.
        platform.env.shared = c.installed ? root + "var/lib/tarnwick-contacts" : QString();
        if (c.folderExists) QDir().mkpath(root + "var/lib/tarnwick-contacts");
        ResolveFolders();
        // DataLocation is set after ResolveFolders, so it does not change CommonDataFolder. It
        // only decides whether SharedDataFolderMissing looks at the shared folder: with 0 the
        // check is false even when the folder is gone.
        app().Settings.DataLocation = 1;
        EXPECT_EQ(app().CommonDataFolder, c.common) << c.what;
        // Only the folder beside a program in its build tree is made here.
        EXPECT_EQ(QFileInfo(root + "prog/Data").isDir(), !c.installed) << c.what;
        EXPECT_EQ(SharedDataFolderMissing(), c.missing) << c.what;
        if (c.missing) {
            EXPECT_TRUE(SharedDataMissingText().contains(c.common)) << c.what;
        }
        app().Settings.DataLocation = 0;
        EXPECT_FALSE(SharedDataFolderMissing()) << c.what;
    }
}

// Under umask 077, a file created by the open or written by ReplaceFile in the setgid shared
// folder still ends up 0660. The same open in the private data folder gives 0600.
TEST_F(FoldersTest, FilesMadeInASharedFolderStayWritableByTheWholeGroup) {
    // The shared folder is setgid; the umask of whoever saves first must not
    // keep the other administrators from changing the file.
    const QString shared = root + "shared/";
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 02770);
    // The umask applies to the whole process, so the old value is kept and restored after the
    // three file operations to avoid affecting later tests.
    const mode_t old = ::umask(077);
    { OpenDataFileOrExit(shared + "Group0.dat"); }
    EXPECT_TRUE(ReplaceFile(shared + "Group0.3", "notes").has_value());
    { OpenDataFileOrExit(data("Group0.dat")); }
    ::umask(old);
    EXPECT_EQ(FileMode(shared + "Group0.dat"), 0660);
    EXPECT_EQ(FileMode(shared + "Group0.3"), 0660);
    EXPECT_EQ(FileMode(data("Group0.dat")), 0600); // a private folder: the umask decides
}
