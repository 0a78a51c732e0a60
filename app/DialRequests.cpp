#include "app/DialRequests.h"

#include "forms/comms/Dialler.h"
#include "rules/Dialler.h"
#include "rules/TelLink.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace tw {

namespace {

constexpr int kWaitMs = 2000;
constexpr qint64 kMaxLine = 128;

bool OnlyDialable(const QString& s) {
    if (s.isEmpty() || s.size() > kMaxDialableLength) return false;
    for (QChar c : s)
        if (!IsDialableChar(c)) return false;
    return true;
}

} // namespace

QString DialSocketPath(const QString& privateFolder) {
    return privateFolder + QStringLiteral("dial.sock");
}

bool SendDialRequest(const QString& privateFolder, const QString& dialable) {
    QLocalSocket socket;
    socket.connectToServer(DialSocketPath(privateFolder));
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write("DIAL " + dialable.toLatin1() + '\n');
    if (!socket.waitForBytesWritten(kWaitMs)) return false;
    // The answer says the number was taken; the call itself runs on.
    while (!socket.canReadLine() && socket.waitForReadyRead(kWaitMs)) {
    }
    return socket.readLine().trimmed() == "OK";
}

DialRequests::DialRequests(const QString& privateFolder, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    dial = [](const QString& number) { DialNumber(number); };
    const QString path = DialSocketPath(privateFolder);
    // Only the one running copy gets here: a socket left by a copy that
    // crashed is taken over.
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(path))
        connect(server_, &QLocalServer::newConnection, this, &DialRequests::takeConnection);
}

bool DialRequests::listening() const {
    return server_->isListening();
}

void DialRequests::takeConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that says nothing is let go after a while.
        QTimer::singleShot(kWaitMs, socket, [guard] {
            if (guard) guard->disconnectFromServer();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard) return;
            if (!guard->canReadLine()) {
                if (guard->bytesAvailable() > kMaxLine) guard->disconnectFromServer();
                return;
            }
            const QByteArray line = guard->readLine(kMaxLine).trimmed();
            const QString number = QString::fromLatin1(line.mid(5));
            const bool ok = line.startsWith("DIAL ") && OnlyDialable(number);
            guard->write(ok ? "OK\n" : "NO\n");
            guard->flush();
            guard->disconnectFromServer();
            // Dialled once the client has its answer: the call's waits must
            // not hold the one who asked.
            if (ok) QTimer::singleShot(0, this, [this, number] { dial(number); });
        });
    }
}

} // namespace tw
