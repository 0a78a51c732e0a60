#include "app/DialRequests.h"

#include "forms/comms/ModemCall.h"
#include "rules/ModemProtocol.h"
#include "rules/TelLink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int kWaitMs = 2000;
// How often the server checks that it still listens.
constexpr int kWatchMs = 1000;
// Requests are one short line each and answered at once: a few at a time are
// plenty, and a flood of connections never eats the program's file handles.
constexpr int kMaxOpenConnections = 8;
// A local socket's path has room for 107 bytes; the server makes the socket
// under a temporary name 8 bytes longer before it renames it into place.
constexpr qsizetype kMaxSocketPath = 107 - 8;

// True for a folder of this user's that no one else may enter.
bool OwnPrivateFolder(const QString& folder) {
    if (!folder.startsWith(QLatin1Char('/'))) return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool Fits(const QString& path) {
    return QFile::encodeName(path).size() <= kMaxSocketPath;
}

bool HasDigit(const QString& s) {
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

bool OnlyDialable(const QString& s) {
    if (s.isEmpty() || s.size() > kMaxDialableLength || !HasDigit(s)) return false;
    return std::all_of(s.begin(), s.end(), IsDialableChar);
}

// The number and the URI of a request line (its line end removed); nothing
// when the line is anything else.
std::optional<std::pair<QString, QString>> ParseRequest(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2 || fields.size() > 3 || fields[0] != "DIAL") return std::nullopt;
    const QString number = QString::fromLatin1(fields[1]);
    if (!OnlyDialable(number)) return std::nullopt;
    if (fields.size() == 2) return std::pair{number, number};
    const QString uri = QString::fromLatin1(fields[2]);
    if (TelUriToHandOver(uri) != uri) return std::nullopt;
    return std::pair{number, uri};
}

} // namespace

QString DialSocketPath(const QString& privateFolder) {
    if (privateFolder.isEmpty()) return {};
    // One socket per data folder: copies of other data folders (another HOME)
    // never take each other's numbers. The folder as the system resolves it:
    // the program and its command line may spell it differently.
    const QString canonical = QFileInfo(privateFolder).canonicalFilePath();
    const QString folder = canonical.isEmpty() ? QDir::cleanPath(privateFolder) : canonical;
    const QString name = QStringLiteral("tarnwick-contacts-") +
                         QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(folder),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()
                                                 .left(16)) +
                         QStringLiteral(".sock");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (OwnPrivateFolder(runtime) && Fits(runtime + '/' + name)) return runtime + '/' + name;
    const QString own = privateFolder + QStringLiteral("dial.sock");
    if (Fits(own)) return own;
    const QString tmp = QStringLiteral("/tmp/tarnwick-contacts-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(tmp).constData(), 0700);
    if (OwnPrivateFolder(tmp)) return tmp + '/' + name;
    return {};
}

HandOver SendDialRequest(const QString& privateFolder, const QString& dialable, const QString& uri,
                         QString* why) {
    const auto fail = [why](HandOver h, const QString& text) {
        if (why) *why = text;
        return h;
    };
    const QString path = DialSocketPath(privateFolder);
    if (path.isEmpty()) return fail(HandOver::NoCopy, QStringLiteral("no place for the socket"));
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kWaitMs)) {
        const auto e = socket.error();
        if (e == QLocalSocket::ServerNotFoundError || e == QLocalSocket::ConnectionRefusedError)
            return fail(HandOver::NoCopy, socket.errorString());
        return fail(HandOver::NoAnswer, socket.errorString());
    }
    QByteArray line = "DIAL " + dialable.toLatin1();
    if (!uri.isEmpty()) line += ' ' + uri.toLatin1();
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(kWaitMs)) return fail(HandOver::NoAnswer, socket.errorString());
    // The answer says the number was taken; the call itself runs on.
    while (!socket.canReadLine() && socket.waitForReadyRead(kWaitMs)) {
    }
    const QByteArray answer = socket.readLine().trimmed();
    if (answer == "OK") return HandOver::Taken;
    if (answer == "NO") return fail(HandOver::Refused, QStringLiteral("the number was refused"));
    return fail(HandOver::NoAnswer, QStringLiteral("no answer"));
}

DialRequests::DialRequests(const QString& privateFolder, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), watch_(new QTimer(this)),
      path_(DialSocketPath(privateFolder)) {
    dial = [](const QString& number, const QString& given) { DialNumber(number, given); };
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kMaxOpenConnections);
    connect(server_, &QLocalServer::newConnection, this, &DialRequests::takeConnection);
    listen();
    // The server closes itself when the system refuses it a connection (out
    // of file handles), and someone may remove its socket: it listens again.
    connect(watch_, &QTimer::timeout, this, &DialRequests::watch);
    watch_->start(kWatchMs);
}

bool DialRequests::listening() const {
    return server_->isListening();
}

bool DialRequests::listen() {
    if (path_.isEmpty()) return false;
    server_->close();
    // Only the one running copy gets here: a socket left by a copy that
    // crashed is taken over.
    QLocalServer::removeServer(path_);
    if (server_->listen(path_)) {
        warned_ = false;
        return true;
    }
    if (!warned_) {
        std::fprintf(stderr, "tarnwick-contacts: cannot take numbers from links at %s: %s\n",
                     QFile::encodeName(path_).constData(),
                     server_->errorString().toLocal8Bit().constData());
        warned_ = true;
    }
    return false;
}

void DialRequests::watch() {
    if (!server_->isListening() || !QFileInfo::exists(path_)) listen();
}

void DialRequests::takeConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (open_ >= kMaxOpenConnections) {
            // Let go at once: its handle is free again.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that says nothing is let go after a while.
        QTimer::singleShot(kWaitMs, socket, [guard] {
            if (guard) guard->disconnectFromServer();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard) return;
            const QByteArray waiting = guard->peek(kMaxDialRequestLine + 1);
            const qsizetype end = waiting.indexOf('\n');
            if (end < 0) {
                // No line end within the longest line: let go.
                if (waiting.size() > kMaxDialRequestLine) guard->disconnectFromServer();
                return;
            }
            // A line too long is refused whole: never its start alone.
            const QByteArray line = guard->read(end + 1).chopped(1).trimmed();
            const auto request = end < kMaxDialRequestLine ? ParseRequest(line) : std::nullopt;
            guard->write(request ? "OK\n" : "NO\n");
            guard->flush();
            // A client that gave up waiting (this copy was stopped, or busy)
            // has said so to its user: its number is not dialled later.
            const bool answered = guard->state() == QLocalSocket::ConnectedState;
            guard->disconnectFromServer();
            // Dialled once the client has its answer: the call's waits must
            // not hold the one who asked.
            if (request && answered)
                QTimer::singleShot(0, this, [this, r = *request] { dial(r.first, r.second); });
        });
    }
}

} // namespace tw
