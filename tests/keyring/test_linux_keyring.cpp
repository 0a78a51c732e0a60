// LinuxKeyring against the Secret Service of the session: what it stores is
// what the desktop's own tools see, and nothing of it lands in a file of the
// user's.
#include "platform/linux/LinuxKeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tw;

namespace {

// True when a Secret Service answers on the session bus.
bool SecretServiceReachable() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// The secret of `account` as secret-tool finds it by QtKeychain's attributes;
// nothing when it finds none.
std::optional<QByteArray> LookUp(const QString& account) {
    QProcess p;
    p.start(QStringLiteral("secret-tool"),
            {QStringLiteral("lookup"), QStringLiteral("server"), QLatin1String(kKeyringService),
             QStringLiteral("user"), account});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// Every file below `folder` that holds `bytes`.
QStringList FilesHolding(const QString& folder, const QByteArray& bytes) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes)) found << f.fileName();
    }
    return found;
}

class LinuxKeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!SecretServiceReachable()) {
            if (qEnvironmentVariable("TW_REQUIRE_KEYRING") == QLatin1String("1"))
                FAIL() << "no Secret Service on the session bus, and TW_REQUIRE_KEYRING=1";
            GTEST_SKIP()
                << "no Secret Service on the session bus (eval \"$(scripts/secret-service.sh)\" "
                   "starts one)";
        }
        // A test account of its own, so that a run never meets another's.
        account = QStringLiteral("test-%1@keyring.invalid").arg(QCoreApplication::applicationPid());
    }
    void TearDown() override {
        if (!account.isEmpty()) keyring.remove(account, nullptr);
    }

    LinuxKeyring keyring{20000};
    QString account;
};

TEST_F(LinuxKeyringTest, StoresReplacesAndForgets) {
    QString error;
    // Secrets as users type them: spaces, quotes, backslashes, letters
    // beyond ASCII, a character beyond the BMP.
    const QString secrets[] = {
        QStringLiteral("first"),
        QStringLiteral(" pä$$ wörd \"'\\ %s ✓ \U0001F511"),
        QStringLiteral("x"),
    };
    for (const QString& secret : secrets) {
        ASSERT_TRUE(keyring.store(account, secret, &error)) << error.toStdString();
        EXPECT_EQ(keyring.read(account, &error), secret);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // The desktop's own tool sees the one secret, the last one stored.
        EXPECT_EQ(LookUp(account), secret.toUtf8());
    }
    ASSERT_TRUE(keyring.remove(account, &error)) << error.toStdString();
    EXPECT_EQ(keyring.read(account, &error), std::nullopt);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(LookUp(account), std::nullopt);
    // Forgetting what is not there is no failure.
    EXPECT_TRUE(keyring.remove(account, &error)) << error.toStdString();
}

TEST_F(LinuxKeyringTest, AMissingSecretIsNothingAndNoFailure) {
    QString error = QStringLiteral("stale");
    EXPECT_EQ(keyring.read(account + QStringLiteral(".missing"), &error), std::nullopt);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(LinuxKeyringTest, AccountsAreKeptApart) {
    const QString other = QStringLiteral("other-") + account;
    ASSERT_TRUE(keyring.store(account, QStringLiteral("one"), nullptr));
    ASSERT_TRUE(keyring.store(other, QStringLiteral("two"), nullptr));
    EXPECT_EQ(keyring.read(account, nullptr), QStringLiteral("one"));
    EXPECT_EQ(keyring.read(other, nullptr), QStringLiteral("two"));
    ASSERT_TRUE(keyring.remove(other, nullptr));
    EXPECT_EQ(keyring.read(account, nullptr), QStringLiteral("one"));
}

// The sync runs on a worker thread: the keyring must answer there too.
TEST_F(LinuxKeyringTest, WorksOnAWorkerThread) {
    std::optional<QString> read;
    bool stored = false, removed = false;
    QThread* worker = QThread::create([&] {
        stored = keyring.store(account, QStringLiteral("from a thread"), nullptr);
        read = keyring.read(account, nullptr);
        removed = keyring.remove(account, nullptr);
    });
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    delete worker;
    EXPECT_TRUE(stored);
    EXPECT_EQ(read, QStringLiteral("from a thread"));
    EXPECT_TRUE(removed);
}

// The password goes to the keyring alone: no file under the user's home (the
// configuration and data folders among them) holds it.
TEST_F(LinuxKeyringTest, NoFileOfTheUserHoldsTheSecret) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    const QString secret =
        QStringLiteral("only-in-the-keyring-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(keyring.store(account, secret, nullptr));
    EXPECT_EQ(keyring.read(account, nullptr), secret);
    EXPECT_EQ(FilesHolding(home.path(), secret.toUtf8()), QStringList());
    EXPECT_EQ(FilesHolding(home.path(), secret.toUtf8().toBase64()), QStringList());
}

} // namespace

// No Secret Service at all (no session bus): every call fails with a reason,
// at once, and nothing falls back to a file.
TEST(LinuxKeyringWithoutService, FailsWithAReason) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    qunsetenv("DISPLAY");
    LinuxKeyring keyring(20000);
    QString error;
    EXPECT_FALSE(
        keyring.store(QStringLiteral("anna@nowhere.invalid"), QStringLiteral("secret"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_EQ(keyring.read(QStringLiteral("anna@nowhere.invalid"), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FilesHolding(home.path(), "secret"), QStringList());
}
