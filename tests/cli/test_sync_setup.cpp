// --sync-setup's parts: the command line, the password from a pipe and from a
// terminal, and the flow against a fake server finder, the test keyring and a
// settings store in memory.
#include "app/SyncSetup.h"
#include "support/TestPlatform.h"

#include <QStringList>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace tw;

namespace {

QStringList Args(std::initializer_list<const char*> args) {
    QStringList list{QStringLiteral("tarnwick-contacts")};
    for (const char* a : args) list << QString::fromUtf8(a);
    return list;
}

TEST(SyncSetupOptions, AreReadWithTheirDefaults) {
    const SyncSetupParse plain =
        ParseSyncSetup(Args({"--sync-setup", "https://dav.example.org/", "--user", "anna"}));
    ASSERT_TRUE(plain.options) << plain.error.toStdString();
    EXPECT_FALSE(plain.options->off);
    EXPECT_EQ(plain.options->server, "https://dav.example.org/");
    EXPECT_EQ(plain.options->user, "anna");
    EXPECT_EQ(plain.options->collection, "Tarnwick Contacts");
    EXPECT_EQ(plain.options->incomingGroup, 100);
    EXPECT_FALSE(plain.options->passwordStdin);

    const SyncSetupParse all =
        ParseSyncSetup(Args({"--password-stdin", "--incoming-group=7", "--collection", "Office",
                             "--user=bo b", "--sync-setup=http://127.0.0.1:5232/"}));
    ASSERT_TRUE(all.options) << all.error.toStdString();
    EXPECT_EQ(all.options->server, "http://127.0.0.1:5232/");
    EXPECT_EQ(all.options->user, "bo b");
    EXPECT_EQ(all.options->collection, "Office");
    EXPECT_EQ(all.options->incomingGroup, 7);
    EXPECT_TRUE(all.options->passwordStdin);

    const SyncSetupParse off = ParseSyncSetup(Args({"--sync-setup", "--off"}));
    ASSERT_TRUE(off.options) << off.error.toStdString();
    EXPECT_TRUE(off.options->off);

    EXPECT_TRUE(
        ParseSyncSetup(Args({"--sync-setup", "http://localhost/dav/", "--user", "a"})).options);
    EXPECT_TRUE(
        ParseSyncSetup(Args({"--sync-setup", "http://[::1]:8080/", "--user", "a"})).options);
}

TEST(SyncSetupOptions, WrongOnesAreRefusedWithoutRepeatingASecret) {
    const struct {
        std::initializer_list<const char*> args;
        const char* says;
    } cases[] = {
        {{"--sync-setup"}, "server's address, or --off"},
        {{"--sync-setup", "--user", "anna"}, "server's address, or --off"},
        {{"--sync-setup", "https://dav.example.org/"}, "--user NAME"},
        {{"--sync-setup", "https://dav.example.org/", "--user", ""}, "--user NAME"},
        {{"--sync-setup", "https://dav.example.org/", "--user", "a\nb"}, "--user NAME"},
        {{"--sync-setup", "https://dav.example.org/", "--user"}, "--user needs a value"},
        {{"--sync-setup", "https://dav.example.org/", "--user", "a", "--user", "b"}, "given twice"},
        {{"--sync-setup", "https://a.org/", "--sync-setup", "https://b.org/", "--user", "a"},
         "given twice"},
        {{"--sync-setup", "--off", "--sync-setup", "https://b.org/"}, "given twice"},
        {{"--sync-setup", "--off", "--user", "a"}, "goes alone"},
        {{"--sync-setup", "--off", "--password-stdin"}, "goes alone"},
        {{"--sync-setup", "dav.example.org", "--user", "a"}, "https://dav.example.org/"},
        {{"--sync-setup", "ftp://dav.example.org/", "--user", "a"}, "https://dav.example.org/"},
        {{"--sync-setup", "http://dav.example.org/", "--user", "a"}, "unencrypted"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "--incoming-group", "0"}, "1 to 100"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "--incoming-group", "101"}, "1 to 100"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "--incoming-group", "x"}, "1 to 100"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "--collection", " "},
         "address book's name"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "--password-stdin", "--password-stdin"},
         "given twice"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "--verbose"},
         "unknown option --verbose"},
        // A password where it does not belong is never repeated.
        {{"--sync-setup", "https://anna:hunter2@a.org/", "--user", "anna"}, "holds a user name"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "hunter2"},
         "never given on the command"},
        {{"--sync-setup", "https://a.org/", "--user", "a", "--password=hunter2"},
         "unknown option --password"},
    };
    for (const auto& c : cases) {
        const SyncSetupParse r = ParseSyncSetup(Args(c.args));
        const std::string shown = Args(c.args).join(' ').toStdString();
        EXPECT_FALSE(r.options) << shown;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.says)))
            << shown << ": " << r.error.toStdString();
        EXPECT_FALSE(r.error.contains("hunter2")) << shown;
    }
}

TEST(SyncSetupOptions, OnlyTheSyncSetupCommandLineIsTaken) {
    EXPECT_TRUE(AsksForSyncSetup(Args({"--user", "a", "--sync-setup", "https://a.org/"})));
    EXPECT_TRUE(AsksForSyncSetup(Args({"--sync-setup=https://a.org/"})));
    EXPECT_FALSE(AsksForSyncSetup(Args({"--export-vcard", "--sync-setup.vcf"})));
    EXPECT_FALSE(AsksForSyncSetup(Args({"--help"})));
    EXPECT_FALSE(AsksForSyncSetup(Args({})));
}

// What a pipe carries to ReadPasswordLine.
std::optional<QString> FromPipe(const QByteArray& bytes, QString* error) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    std::thread writer([&] {
        (void)!::write(fds[1], bytes.constData(), size_t(bytes.size()));
        ::close(fds[1]);
    });
    std::optional<QString> r = ReadPasswordLine(fds[0], error);
    writer.join();
    ::close(fds[0]);
    return r;
}

TEST(SyncSetupPassword, IsOneLineOfTheInput) {
    const struct {
        QByteArray input;
        std::optional<QString> password;
        const char* says;
    } cases[] = {
        {"secret\n", QStringLiteral("secret"), ""},
        {"secret", QStringLiteral("secret"), ""},
        {"with spaces \r\n", QStringLiteral("with spaces "), ""},
        {"first\nsecond\n", QStringLiteral("first"), ""},
        {"p\xC3\xA4\xE2\x9C\x93\n", QStringLiteral("pä✓"), ""},
        {"", std::nullopt, "empty"},
        {"\n", std::nullopt, "empty"},
        {"bad\xFF\n", std::nullopt, "not UTF-8"},
        {QByteArray(5000, 'x') + '\n', std::nullopt, "longer than 4096"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(FromPipe(c.input, &error), c.password) << c.input.left(20).toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

// A pseudo-terminal: the test types on `master`, the program reads `slave`.
struct Pty {
    Pty() { EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    bool echoes() const {
        termios t{};
        ::tcgetattr(slave, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    // What the terminal shows, as far as it has come.
    QByteArray shown() const {
        QByteArray all;
        const int flags = ::fcntl(master, F_GETFL);
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
        char buf[512];
        for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) all.append(buf, n);
        ::fcntl(master, F_SETFL, flags);
        return all;
    }
    int master = -1;
    int slave = -1;
};

TEST(SyncSetupPassword, IsAskedWithTheEchoOffAndTheTerminalPutBack) {
    Pty pty;
    ASSERT_TRUE(pty.echoes());
    bool echoedWhileAsking = true;
    std::thread typist([&] {
        for (int i = 0; i < 200 && pty.echoes(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        echoedWhileAsking = pty.echoes();
        (void)!::write(pty.master, "s3cret\n", 7);
    });
    QString error;
    const std::optional<QString> password =
        AskPasswordOnTerminal(pty.slave, "Password for anna@dav.example.org: ", &error);
    typist.join();
    EXPECT_EQ(password, QStringLiteral("s3cret")) << error.toStdString();
    EXPECT_FALSE(echoedWhileAsking);
    EXPECT_TRUE(pty.echoes());
    const QByteArray shown = pty.shown();
    EXPECT_TRUE(shown.contains("Password for anna@dav.example.org: ")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("s3cret")) << shown.toStdString();
}

TEST(SyncSetupPassword, CtrlCPutsTheTerminalBack) {
    Pty pty;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QString error;
        (void)AskPasswordOnTerminal(pty.slave, "Password: ", &error);
        ::_exit(0);
    }
    for (int i = 0; i < 500 && pty.echoes(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(pty.echoes());
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The program still ends as interrupted, and the echo is back.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(pty.echoes());
}

TEST(SyncSetupPassword, WithoutATerminalSaysHowToGiveIt) {
    QString error;
    EXPECT_EQ(AskPasswordOnTerminal(-1, "Password: ", &error), std::nullopt);
    EXPECT_TRUE(error.contains("--password-stdin")) << error.toStdString();
}

// The settings in memory; `failing` makes save and remove fail.
class MemorySettings : public SyncSettingsStore {
  public:
    std::optional<SyncAccountSettings> kept;
    QString failing;
    bool unreadable = false;
    int saves = 0;

    Result<std::optional<SyncAccountSettings>> load() override {
        if (unreadable) return FileError::Because("/x/Sync.ini", "garbled");
        return kept;
    }
    Status save(const SyncAccountSettings& s) override {
        ++saves;
        if (!failing.isEmpty()) return FileError::Because("/x/Sync.ini", failing);
        kept = s;
        return Done();
    }
    Status remove() override {
        if (!failing.isEmpty()) return FileError::Because("/x/Sync.ini", failing);
        kept.reset();
        unreadable = false;
        return Done();
    }
};

const QString kPassword = QStringLiteral("hunter2-pw");

class SyncSetupFlow : public ::testing::Test {
  protected:
    SyncSetupOptions options(const char* server = "https://dav.example.org:8443/dav/",
                             const char* user = "anna") {
        SyncSetupOptions o;
        o.server = QString::fromUtf8(server);
        o.user = QString::fromUtf8(user);
        return o;
    }
    FindAddressBook finder() {
        return [this](const SetupRequest& r) -> Result<BookChoice> {
            requests.push_back(r);
            if (!refusal.isEmpty()) return FileError::Because({}, refusal);
            return BookChoice{r.server + "anna/contacts/", r.collection, true};
        };
    }
    // No message of the run holds the password.
    static void expectNoPassword(const SetupOutcome& r) {
        EXPECT_FALSE((r.report + r.errors).join('\n').contains(kPassword));
    }

    TestPlatform platform;
    MemorySettings settings;
    std::vector<SetupRequest> requests;
    QString refusal;
};

TEST_F(SyncSetupFlow, KeepsThePasswordInTheKeyringAndTheRestInTheSettings) {
    SyncSetupOptions o = options();
    o.incomingGroup = 12;
    const SetupOutcome r = RunSyncSetup(o, kPassword, finder(), settings);
    EXPECT_EQ(r.exitCode(), 0) << r.errors.join('\n').toStdString();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].server, o.server);
    EXPECT_EQ(requests[0].user, "anna");
    EXPECT_EQ(requests[0].password, kPassword);
    EXPECT_EQ(requests[0].collection, "Tarnwick Contacts");
    EXPECT_EQ(platform.keyring.secrets,
              (std::map<QString, QString>{{"anna@dav.example.org:8443", kPassword}}));
    ASSERT_TRUE(settings.kept);
    EXPECT_EQ(settings.kept->server, o.server);
    EXPECT_EQ(settings.kept->user, "anna");
    EXPECT_EQ(settings.kept->addressBookUrl, o.server + "anna/contacts/");
    EXPECT_EQ(settings.kept->addressBookName, "Tarnwick Contacts");
    EXPECT_EQ(settings.kept->incomingGroup, 12);
    EXPECT_TRUE(r.report.join('\n').contains("group 12")) << r.report.join('\n').toStdString();
    expectNoPassword(r);
}

TEST_F(SyncSetupFlow, AFailureAnywhereKeepsNothingNew) {
    // Set up once before, with another password.
    platform.keyring.secrets["anna@dav.example.org:8443"] = "old";
    settings.kept = SyncAccountSettings{"https://dav.example.org:8443/dav/", "anna", "u", "n", 5};
    const SyncAccountSettings before = *settings.kept;

    refusal = "401 Unauthorized";
    SetupOutcome r = RunSyncSetup(options(), kPassword, finder(), settings);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(r.errors.join('\n').contains("401 Unauthorized"));
    EXPECT_FALSE(platform.keyring.calls.join(' ').contains("store"));
    EXPECT_EQ(settings.saves, 0);
    expectNoPassword(r);
    refusal.clear();

    settings.failing = "No space left on device";
    r = RunSyncSetup(options(), kPassword, finder(), settings);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(r.errors.join('\n').contains("No space left on device"));
    // The keyring holds the password it held before.
    EXPECT_EQ(platform.keyring.secrets["anna@dav.example.org:8443"], "old");
    EXPECT_EQ(settings.kept->incomingGroup, before.incomingGroup);
    expectNoPassword(r);

    // A first set-up whose settings cannot be saved leaves no password.
    platform.keyring.secrets.clear();
    r = RunSyncSetup(options("https://other.example.org/"), kPassword, finder(), settings);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(platform.keyring.secrets.empty());
    settings.failing.clear();

    platform.keyring.failing = "The name org.freedesktop.secrets was not provided";
    r = RunSyncSetup(options(), kPassword, finder(), settings);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(r.errors.join('\n').contains("org.freedesktop.secrets"));
    EXPECT_EQ(settings.kept->incomingGroup, before.incomingGroup);
    expectNoPassword(r);
}

TEST_F(SyncSetupFlow, ASetUpForAnotherAccountForgetsTheOldPassword) {
    ASSERT_EQ(
        RunSyncSetup(options("https://old.example.org/", "anna"), "old-pw", finder(), settings)
            .exitCode(),
        0);
    ASSERT_EQ(
        RunSyncSetup(options("https://new.example.org/", "anna"), kPassword, finder(), settings)
            .exitCode(),
        0);
    EXPECT_EQ(platform.keyring.secrets,
              (std::map<QString, QString>{{"anna@new.example.org", kPassword}}));
    // The same account again replaces its password and keeps it.
    ASSERT_EQ(
        RunSyncSetup(options("https://new.example.org/other/", "anna"), "newer", finder(), settings)
            .exitCode(),
        0);
    EXPECT_EQ(platform.keyring.secrets,
              (std::map<QString, QString>{{"anna@new.example.org", "newer"}}));
}

TEST_F(SyncSetupFlow, OffForgetsThePasswordAndTheSettings) {
    ASSERT_EQ(RunSyncSetup(options(), kPassword, finder(), settings).exitCode(), 0);
    platform.keyring.secrets["bob@elsewhere.org"] = "not ours to forget";
    SetupOutcome r = TurnSyncOff(settings);
    EXPECT_EQ(r.exitCode(), 0) << r.errors.join('\n').toStdString();
    EXPECT_FALSE(settings.kept);
    EXPECT_EQ(platform.keyring.secrets,
              (std::map<QString, QString>{{"bob@elsewhere.org", "not ours to forget"}}));

    // Again: nothing to do, and it says so.
    r = TurnSyncOff(settings);
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_TRUE(r.report.join('\n').contains("not set up"));
}

TEST_F(SyncSetupFlow, OffKeepsTheSettingsWhileThePasswordCannotBeForgotten) {
    ASSERT_EQ(RunSyncSetup(options(), kPassword, finder(), settings).exitCode(), 0);
    platform.keyring.failing = "the keyring is locked";
    SetupOutcome r = TurnSyncOff(settings);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(r.errors.join('\n').contains("the keyring is locked"));
    EXPECT_TRUE(settings.kept);
    // Once the keyring answers, --off goes through.
    platform.keyring.failing.clear();
    r = TurnSyncOff(settings);
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_TRUE(platform.keyring.secrets.empty());
    EXPECT_FALSE(settings.kept);
}

TEST_F(SyncSetupFlow, OffWithUnreadableSettingsRemovesThemAndSaysAPasswordMayStay) {
    settings.unreadable = true;
    const SetupOutcome r = TurnSyncOff(settings);
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(r.errors.join('\n').contains("garbled"));
    EXPECT_TRUE(r.errors.join('\n').contains("stays in the keyring"));
    EXPECT_FALSE(settings.unreadable);
}

} // namespace
