/*
 * Provides the file helpers used by the tests, a process-wide file-size limit and a runner that
 * drops root. It also holds DataTest's setup, which points the test platform and the app state at
 * folders under a fresh temporary directory. Shared program state is reset both before and after
 * each test.
 */
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tw::test {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE returns only from this helper; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray Le16(int v) {
    QByteArray b(2, '\0');
    // Example: Le16(0x1234) gives the bytes 34 12, and Le16(-1) gives FF FF.
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

QByteArray Le32(int64_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray Field(const char* text) {
    QByteArray b(text);
    b.append(QByteArray(60 - b.size(), ' '));
    return b;
}

int FileMode(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) return -1;
    // Keeps the permission, setuid, setgid and sticky bits, so a 0644 file gives 420; the result
    // is -1 when stat fails.
    return int(st.st_mode & 07777);
}

int RunUnprivileged(const std::function<int()>& fn) {
    if (::geteuid() != 0) return fn();
    const passwd* pw = ::getpwnam("nobody");
    if (!pw) return -1;
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The group is dropped first, because after setuid the child may no longer change it; exit
        // code 99 reports that dropping failed.
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit codes reach the parent as 0 to 255; a child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FileSizeLimit::FileSizeLimit(long bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r {};
    ::getrlimit(RLIMIT_FSIZE, &r);
    saved_[0] = long(r.rlim_cur);
    saved_[1] = long(r.rlim_max);
    // Only the soft limit changes; the saved hard limit lets the destructor raise it back.
    r.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit r {};
    r.rlim_cur = rlim_t(saved_[0]);
    r.rlim_max = rlim_t(saved_[1]);
    ::setrlimit(RLIMIT_FSIZE, &r);
}

void DataTest::SetUp() {
    ASSERT_TRUE(tmp.isValid());
    // Readable by the unprivileged user of RunUnprivileged.
    ::chmod(tmp.path().toLocal8Bit().constData(), 0755);
    root = tmp.path() + '/';
    // Cleared before the folders are set, so no state from a previous test remains.
    ResetAppState();
    ResetBoard();
    QDir().mkpath(root + QStringLiteral("prog"));
    QDir().mkpath(root + QStringLiteral("appdata"));
    QDir().mkpath(root + QStringLiteral("data"));
    platform.env.program = root + QStringLiteral("prog");
    platform.env.appData = root + QStringLiteral("appdata");
    platform.env.homes = root + QStringLiteral("homes/");
    platform.env.windows = root + QStringLiteral("etc/");
    platform.env.user = QStringLiteral("user1");
    AppState& a = app();
    a.DataFolder = root + QStringLiteral("data/");
    a.PrivateDataFolder = root + QStringLiteral("data/");
    a.Settings.Column1Group = 0;
    a.Settings.Column2Group = 1;
    a.Settings.Column3Group = 2;
}

void DataTest::TearDown() {
    ResetBoard();
    ResetAppState();
}

} // namespace tw::test
