/*
 * Serves scripted HTTP or HTTPS answers on a loopback port the system picks. Each constructor
 * starts listening and passes every pending connection to serve. serve gathers bytes until a whole
 * request is there (headers, then Content-Length bytes of body), records it in requests_, asks the
 * script for an answer, and writes it before closing. HttpAnswer and Multistatus build those
 * answers, and MakeSelfSigned runs the openssl tool to give the HTTPS constructor its certificate
 * and key.
 */
#include "ScriptServer.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace tw::test {

QByteArray HttpAnswer(int status, const QByteArray& body,
                      const QList<std::pair<QByteArray, QByteArray>>& headers) {
    // The reason phrase is always "Scripted"; only the status number varies.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    // Connection: close matches serve, which disconnects after writing, so the client reads the
    // body by Content-Length or to the end of the stream.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + body;
}

QByteArray Multistatus(const QByteArray& xml) {
    return HttpAnswer(207, xml, {{"Content-Type", "application/xml; charset=utf-8"}});
}

ScriptServer::ScriptServer(Script script) : script_(std::move(script)) {
    server_ = std::make_unique<QTcpServer>();
    // Port 0 lets the system choose a free port, which url() reads back through serverPort.
    server_->listen(QHostAddress::LocalHost, 0);
    // The context object is server_, so the connection ends when the server is destroyed. The loop
    // drains every connection pending at once, not just one per signal.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) serve(s);
    });
}

ScriptServer::ScriptServer(Script script, const QSslCertificate& cert, const QSslKey& key)
    : script_(std::move(script)), tls_(true) {
    auto ssl = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(cert);
    config.setPrivateKey(key);
    // With VerifyNone the server does not ask the client for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl->setSslConfiguration(config);
    server_ = std::move(ssl);
    server_->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) serve(s);
    });
}

ScriptServer::~ScriptServer() = default;

QUrl ScriptServer::url(const QString& host) const {
    QUrl u;
    u.setScheme(tls_ ? QStringLiteral("https") : QStringLiteral("http"));
    u.setHost(host);
    u.setPort(server_->serverPort());
    u.setPath(QStringLiteral("/"));
    return u;
}

void ScriptServer::serve(QTcpSocket* socket) {
    // Parenting to server_ makes the server delete any socket still open when it is destroyed.
    socket->setParent(server_.get());
    // The buffer is shared so it outlives each call of the lambda and keeps partial requests
    // across readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Until the blank line that ends the headers has arrived, the function waits for more
        // bytes.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        HttpRequest request;
        // Lines are split on '\n' alone; the trailing '\r' of each is removed by trimmed().
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unparsable Content-Length gives 0. Example: headers end at 100 and the
        // length is 20, so 100 + 4 + 20 = 124 bytes must be buffered before the request is
        // handled.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer->size() < end + 4 + length) return;
        request.body = buffer->mid(end + 4, length);
        // Clearing drops any bytes after the body as well.
        buffer->clear();
        requests_.push_back(request);
        const std::optional<QByteArray> answer = script_(request);
        // A script that returns nothing leaves the connection open and silent, for timeout tests.
        if (!answer) return;
        socket->write(*answer);
        socket->disconnectFromHost();
    });
}

std::optional<SelfSigned> MakeSelfSigned() {
    // The temporary directory is removed on return, so the files are read into memory first.
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    // If openssl cannot start, takes longer than 30 seconds, or exits nonzero, no certificate is
    // made.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return std::nullopt;
    QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The key is read as EC PEM, matching the -newkey ec request.
    SelfSigned out{QSslCertificate(&certFile, QSsl::Pem), QSslKey(&keyFile, QSsl::Ec, QSsl::Pem)};
    if (out.cert.isNull() || out.key.isNull()) return std::nullopt;
    return out;
}

} // namespace tw::test
