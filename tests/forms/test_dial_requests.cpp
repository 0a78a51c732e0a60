// The running copy's end of the number hand-over: what a client sends over
// the socket is checked again before anything is dialled.
#include "app/DialRequests.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTest>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tw;
using namespace tw::test;

namespace {

// Sends raw bytes from another thread, as another process would, and returns
// the answer line.
QByteArray Send(const QString& path, const QByteArray& bytes) {
    // The client runs on a thread of its own so that this thread stays free to process events, and
    // the listener answers only while the loop below keeps them flowing.
    auto answer = std::async(std::launch::async, [path, bytes] {
        QLocalSocket s;
        s.connectToServer(path);
        // A refused or timed-out connection yields a text that matches no expected answer, so the
        // case fails instead of hanging.
        if (!s.waitForConnected(2000)) return QByteArray("no connection");
        s.write(bytes);
        s.waitForBytesWritten(2000);
        // Waits in steps of up to three seconds until a whole line is in; if the server closes or
        // stays silent, readLine gives whatever came, often nothing, which the cases expecting an
        // empty answer rely on.
        while (!s.canReadLine() && s.waitForReadyRead(3000)) {
        }
        // trimmed drops the line end, so answers compare as bare words such as "OK".
        return s.readLine().trimmed();
    });
    // Polls the future every 5 ms and processes events in between; a blocking get here would stall
    // the listener the client is waiting on.
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

} // namespace

// Each case sends raw bytes and checks both the answer line and what reached the dial callback; a
// case expecting an empty answer is one the listener drops without replying.
TEST(DialRequests, OnlyADialableNumberIsEverDialled) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    DialRequests requests(folder);
    ASSERT_TRUE(requests.listening());
    QStringList dialled;
    // The test replaces the dial callback and records just the number; the second argument is
    // checked by the next test.
    requests.dial = [&](const QString& n, const QString&) { dialled << n; };

    struct Case {
        QByteArray sent;
        QByteArray answer;
        const char* dialled; // nullptr: nothing
    } cases[] = {
        {"DIAL 00442079460000\n", "OK", "00442079460000"},
        {"DIAL 12,34*#\n", "OK", "12,34*#"},
        {"DIAL 12\rATZ\n", "NO", nullptr},
        {"DIAL 12;ATH\n", "NO", nullptr},
        {"DIAL \n", "NO", nullptr},
        {"HANGUP\n", "NO", nullptr},
        {"DIAL 01234567890123456789012345678901234567890\n", "NO", nullptr},
        {QByteArray(4096, '1'), "", nullptr}, // no line end: let go
        // A line too long is refused whole, never dialled from its start.
        {"DIAL 5551234" + QByteArray(200, ' ') + "DIAL 999\n", "NO", nullptr},
        {"DIAL 5551234" + QByteArray(120, ' ') + "ATDT5551234\n", "NO", nullptr},
        {"DIAL 5551234 tel:5551234" + QByteArray(300, ' ') + "\n", "", nullptr}, // let go
        {"DIAL 5551234  ATDT5551234\n", "NO", nullptr},
        // A NUL or a pause alone is nothing to dial.
        {QByteArray("DIAL 12\0"
                    "34\n",
                    11),
         "NO", nullptr},
        {QByteArray("DIAL \0\n", 7), "NO", nullptr},
        {"DIAL ,\n", "NO", nullptr},
        {"DIAL *#\n", "NO", nullptr},
    };
    // dialled is cleared per case so a late dial from one case cannot count for the next.
    for (const Case& c : cases) {
        dialled.clear();
        // The failure label is the first 40 bytes; data() ends at an embedded NUL, so the NUL
        // cases print only up to it.
        EXPECT_EQ(Send(DialSocketPath(folder), c.sent), c.answer) << c.sent.left(40).data();
        // qWait processes events for 20 ms, letting a dial that is queued after the answer line
        // arrive before it is checked.
        QTest::qWait(20);
        EXPECT_EQ(dialled, c.dialled ? QStringList{c.dialled} : QStringList())
            << c.sent.left(40).data();
    }
    // The socket is the user's alone.
    EXPECT_EQ(FileMode(DialSocketPath(folder)) & 077, 0);
}

// The dial callback gets the digits and, as its second argument, the text as the client gave it:
// the tel: URI when one follows, otherwise the digits again, as DIAL 0123 gives {"0123", "0123"}.
// A second word not in the tel: form the program writes for those digits is refused with NO and
// nothing is dialled.
TEST(DialRequests, TheNumberAsGivenComesWithItForAPhoneProgram) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    DialRequests requests(folder);
    ASSERT_TRUE(requests.listening());
    QList<QStringList> dialled;
    requests.dial = [&](const QString& n, const QString& given) {
        dialled << QStringList{n, given};
    };
    struct Case {
        QByteArray sent;
        QByteArray answer;
        QStringList dialled; // empty: nothing
    } cases[] = {
        {"DIAL 00442079460000 tel:+442079460000\n", "OK", {"00442079460000", "tel:+442079460000"}},
        {"DIAL 12,3 tel:12;ext=3\n", "OK", {"12,3", "tel:12;ext=3"}},
        {"DIAL 1# tel:1%23\n", "OK", {"1#", "tel:1%23"}},
        {"DIAL 0123\n", "OK", {"0123", "0123"}},
        // Only a URI as the program writes it.
        {"DIAL 0123 tel:0123;phone-context=x\n", "NO", {}},
        {"DIAL 0123 tel:01 23\n", "NO", {}},
        {"DIAL 0123 tel:0123%0AATZ\n", "NO", {}},
        {"DIAL 0123 https://example.org\n", "NO", {}},
        {"DIAL 0123 tel:1#\n", "NO", {}},
    };
    for (const Case& c : cases) {
        dialled.clear();
        EXPECT_EQ(Send(DialSocketPath(folder), c.sent), c.answer) << c.sent.data();
        QTest::qWait(20);
        // The expected list is empty for a refused case and holds one pair otherwise.
        EXPECT_EQ(dialled,
                  c.dialled.isEmpty() ? QList<QStringList>() : QList<QStringList>{c.dialled})
            << c.sent.data();
    }
}

// For each environment the socket path must fit in 107 bytes, lie in the expected folder, differ
// between data folders, accept a dial and be owner-only along with its folder. The cases show the
// rule: XDG_RUNTIME_DIR is used when it is absolute and closed to others, otherwise the data
// folder when the path fits there, otherwise /tmp.
TEST(DialRequests, ASocketPathAlwaysFitsWhateverTheDataFolder) {
    QTemporaryDir dir;
    // qgetenv gives a null array when the variable is unset, which lets the guard below tell unset
    // from set-but-empty when restoring.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    // The guard restores the variable on every exit, including the early return of a failed
    // ASSERT.
    const auto restore = qScopeGuard([&] {
        if (runtimeBefore.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    });
    // A data folder far deeper than the 107 bytes a socket's path may have.
    const QString deep = dir.path() + '/' + QString(60, 'd') + '/' + QString(60, 'e') +
                         QStringLiteral("/Tarnwick Software/TarnwickContacts_Data/");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString runtime = dir.filePath("run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString open = dir.filePath("open");
    ASSERT_TRUE(QDir().mkpath(open));
    // Readable and searchable by others, this folder is one a runtime folder must not be, so the
    // case using it expects /tmp.
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
    struct Case {
        const char* name;
        QByteArray runtime; // null: unset
        QString folder;
        QString where; // the folder the socket is in
    } cases[] = {
        {"in the runtime folder", runtime.toLocal8Bit(), deep, runtime},
        {"no runtime folder: in the data folder", QByteArray(), dir.path() + '/', dir.path()},
        {"no runtime folder, a deep data folder", QByteArray(), deep, "/tmp"},
        {"a runtime folder open to others", open.toLocal8Bit(), deep, "/tmp"},
        {"a relative runtime folder", "run", deep, "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null runtime entry means the variable is removed, not set to empty.
        if (c.runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime);
        const QString path = DialSocketPath(c.folder);
        // 107 bytes plus the terminating NUL fill the 108-byte sun_path of sockaddr_un on Linux.
        EXPECT_LE(QFile::encodeName(path).size(), 107);
        EXPECT_TRUE(path.startsWith(c.where + '/')) << path.toStdString();
        // Another data folder has a socket of its own.
        EXPECT_NE(DialSocketPath(c.folder + "x/"), path);
        // A listener is started per case after the environment is set, and the dial below goes to
        // the path just computed.
        DialRequests requests(c.folder);
        ASSERT_TRUE(requests.listening());
        QStringList dialled;
        requests.dial = [&](const QString& n, const QString&) { dialled << n; };
        EXPECT_EQ(Send(path, "DIAL 0123\n"), "OK");
        QTest::qWait(20);
        EXPECT_EQ(dialled, QStringList{"0123"});
        EXPECT_EQ(FileMode(path) & 077, 0);
        // The socket's own folder must be owner-only too, so under /tmp, which is open to all, the
        // socket sits in a folder of its own rather than directly in /tmp.
        EXPECT_EQ(FileMode(QFileInfo(path).path()) & 077, 0);
    }
}

// Exhausts the process's file handles with idle connections, then checks that the listener still
// takes a dial on the same path.
TEST(DialRequests, AFloodOfConnectionsNeverEndsTheListening) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    DialRequests requests(folder);
    ASSERT_TRUE(requests.listening());
    QStringList dialled;
    requests.dial = [&](const QString& n, const QString&) { dialled << n; };
    const QString path = DialSocketPath(folder);

    // Few file handles left, as a program near its limit of 1024 has: a
    // flood of connections that say nothing uses them all up.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    int inUse = 0;
    // Counts open descriptors by probing each number up to the soft limit, capped at 65536, with
    // F_GETFD, which fails on a closed one.
    for (int fd = 0; fd < int(before.rlim_cur) && fd < 65536; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) ++inUse;
    rlimit low = before;
    // Leaves 48 free handles; with 20 in use the soft limit becomes 68.
    low.rlim_cur = rlim_t(inUse) + 48;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> clients;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // addr is zeroed, so the copied path stays NUL-terminated as long as it is shorter than
    // sun_path, which the previous test checks.
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    // 1100 attempts are more than a limit of 1024 would allow; non-blocking sockets keep connect
    // from waiting, and a failed one is closed at once.
    for (int i = 0; i < 1100; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                clients.push_back(fd);
            else
                ::close(fd);
        }
        // Processing events every eighth attempt lets the listener accept, so its own accepted
        // sockets run into the lowered limit too.
        if (i % 8 == 0) QCoreApplication::processEvents();
    }
    // Another 100 ms of events before the clients close and the old limit returns.
    QTest::qWait(100);
    for (int fd : clients) ::close(fd);
    // The limit is restored before retrying, so what follows measures recovery, not spare
    // headroom.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);

    // The next number gets through, from the same socket path.
    QByteArray answer;
    // Up to 50 tries 100 ms apart, about five seconds, for the listener to take connections again.
    for (int i = 0; i < 50 && answer != "OK"; ++i) {
        answer = Send(path, "DIAL 0123\n");
        if (answer != "OK") QTest::qWait(100);
    }
    EXPECT_EQ(answer, "OK");
    QTest::qWait(20);
    EXPECT_EQ(dialled, QStringList{"0123"});
    // The flood must not have ended the listening.
    EXPECT_TRUE(requests.listening());
}
