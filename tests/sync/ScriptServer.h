// A small HTTP server for the tests, answering what a test scripts: the
// answers a real server will not give (huge or malformed XML, hrefs outside
// the collection, redirects, silence). It serves in the thread's event loop,
// which the blocking client runs while it waits. With a certificate it
// speaks HTTPS.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tw::test {

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A whole HTTP answer, Content-Length set and the connection closed after.
QByteArray HttpAnswer(int status, const QByteArray& body,
                      const QList<std::pair<QByteArray, QByteArray>>& headers = {});
// A 207 with the body.
QByteArray Multistatus(const QByteArray& xml);

class ScriptServer {
  public:
    // The answer to a request; nothing: never answer.
    using Script = std::function<std::optional<QByteArray>(const HttpRequest&)>;

    explicit ScriptServer(Script script);
    // HTTPS with this certificate and key.
    ScriptServer(Script script, const QSslCertificate& cert, const QSslKey& key);
    ~ScriptServer();

    // The server's address, with the host given ("127.0.0.1", "localhost").
    QUrl url(const QString& host = QStringLiteral("127.0.0.1")) const;
    const QList<HttpRequest>& requests() const { return requests_; }

  private:
    void serve(QTcpSocket* socket);
    Script script_;
    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QList<HttpRequest> requests_;
};

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl.
struct SelfSigned {
    QSslCertificate cert;
    QSslKey key;
};
std::optional<SelfSigned> MakeSelfSigned();

} // namespace tw::test
