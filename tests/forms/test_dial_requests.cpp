// The running copy's end of the number hand-over: what a client sends over
// the socket is checked again before anything is dialled.
#include "app/DialRequests.h"
#include "support/Fixtures.h"

#include <QLocalSocket>
#include <QTest>
#include <future>

using namespace tw;
using namespace tw::test;

namespace {

// Sends raw bytes from another thread, as another process would, and returns
// the answer line.
QByteArray Send(const QString& path, const QByteArray& bytes) {
    auto answer = std::async(std::launch::async, [path, bytes] {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(2000)) return QByteArray("no connection");
        s.write(bytes);
        s.waitForBytesWritten(2000);
        while (!s.canReadLine() && s.waitForReadyRead(3000)) {
        }
        return s.readLine().trimmed();
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

} // namespace

TEST(DialRequests, OnlyADialableNumberIsEverDialled) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    DialRequests requests(folder);
    ASSERT_TRUE(requests.listening());
    QStringList dialled;
    requests.dial = [&](const QString& n) { dialled << n; };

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
    };
    for (const Case& c : cases) {
        dialled.clear();
        EXPECT_EQ(Send(DialSocketPath(folder), c.sent), c.answer) << c.sent.left(40).data();
        QTest::qWait(20);
        EXPECT_EQ(dialled, c.dialled ? QStringList{c.dialled} : QStringList())
            << c.sent.left(40).data();
    }
    // The socket is the user's alone.
    EXPECT_EQ(FileMode(DialSocketPath(folder)) & 077, 0);
}
