/*
 * A synchronous CardDAV client built on QNetworkAccessManager. Each public call builds HTTP
 * requests (PROPFIND, REPORT, MKCOL, PUT, DELETE) and runs them through sendAll, which drives a
 * local QEventLoop until every Flight has a result. It then turns the multistatus XML answers into
 * address books, change lists, listings or fetched cards. A Flight follows one request across
 * manual redirects, with idle and total timers and a body size cap; start launches each hop, and
 * conclude maps its outcome to a DavResult or the next hop. Every href a server sends passes
 * through MemberName, and the discovered home set is cached in homeSet_.
 */
#include "sync/CardDav.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUuid>
#include <QXmlStreamReader>

#include <functional>

namespace tw::dav {

namespace {

// Namespace URIs compared with each element's namespace; the prefixes a server uses do not matter.
const QString kDav = QStringLiteral("DAV:");
const QString kCard = QStringLiteral("urn:ietf:params:xml:ns:carddav");
// A request may follow at most 5 redirects; the sixth is refused in conclude.
constexpr int kMaxRedirects = 5;
// Names per addressbook-multiget in fetchCards: 250 names go out as batches of 100, 100 and 50.
constexpr int kBatch = 100;

// User info is removed from every address shown in a message.
QString Shown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

// Three significant digits: 1572864 bytes shows as "1.5".
QString Megabytes(qint64 bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 3);
}

bool IsLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
    const int portA = a.port(a.scheme() == QLatin1String("https") ? 443 : 80);
    const int portB = b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           portA == portB;
}

// Appends '/' to the encoded path when it is missing; an empty path becomes "/".
QUrl WithSlash(QUrl url) {
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/'))) url.setPath(path + QLatin1Char('/'), QUrl::TolerantMode);
    return url;
}

// Escapes &, <, > and the double quote for use as XML text.
QByteArray Escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// vCard lines end in CR LF; XML turns every line end into LF on the way.
QByteArray WithCrLf(QByteArray data) {
    // Everything is first brought to LF (CRLF, then lone CR) and only then expanded, so
    // "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n" with no doubled CR.
    data.replace("\r\n", "\n");
    data.replace('\r', '\n');
    data.replace("\n", "\r\n");
    return data;
}

DavError Error(DavError::Kind kind, QString message, int status = 0) {
    DavError e;
    e.kind = kind;
    e.httpStatus = status;
    e.message = std::move(message);
    return e;
}

// What one <response> of a multistatus says, from its successful propstats.
struct Props {
    QByteArray etag;
    QString displayName;
    bool collection = false;
    bool addressBook = false;
    // The collection lists sync-collection among its supported reports.
    bool syncReport = false;
    QString principal;
    QString homeSet;
    QString addressData;
    // An address-data element appeared, even an empty or oversized one.
    bool hasData = false;
    // The address data passed maxCard and was dropped.
    bool dataTooLarge = false;
};

struct Entry {
    QString href;
    int status = 0; // the response's own status, when it has one
    Props props;
};

struct Multistatus {
    QList<Entry> entries;
    QByteArray token;
    // Tells an absent sync-token apart from an empty one.
    bool hasToken = false;
};

// simplified collapses runs of whitespace first; a line with fewer than two words, or a second
// word that is not a number, gives 0.
int StatusOf(const QString& line) {
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// The element names are kept as "d:name" (DAV:), "c:name" (CardDAV) or "?".
QString Key(const QXmlStreamReader& xml) {
    if (xml.namespaceUri() == kDav) return QStringLiteral("d:") + xml.name().toString();
    if (xml.namespaceUri() == kCard) return QStringLiteral("c:") + xml.name().toString();
    return QStringLiteral("?");
}

// The reading of a multistatus body, element by element.
class MultistatusReader {
  public:
    // maxCard bounds the characters of one card's address-data. out_ receives every response and
    // the sync token and must outlive the reader.
    MultistatusReader(qint64 maxCard, Multistatus* out) : maxCard_(maxCard), out_(out) {}

    // Nothing, or why the body is refused.
    std::optional<QString> read(const QByteArray& body) {
        QXmlStreamReader xml(body);
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            // A document type declaration refuses the whole body at once.
            case QXmlStreamReader::DTD:
                return QStringLiteral("it declares a document type");
            case QXmlStreamReader::StartElement:
                // Only the root is checked: start fails when the first element is not DAV:
                // multistatus.
                if (!start(Key(xml))) return QStringLiteral("it is not a multistatus answer");
                break;
            case QXmlStreamReader::Characters:
                characters(xml.text());
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            default:
                break;
            }
        }
        // Malformed or truncated XML is reported with the reader's message and line; entries
        // pushed before the error stay in out_.
        if (xml.hasError())
            return QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
        return std::nullopt;
    }

  private:
    // Matches any ancestor on the stack, and the element itself once pushed, not only the direct
    // parent.
    bool within(const char* key) const { return stack_.contains(QLatin1String(key)); }

    // False for a document that is no multistatus.
    bool start(const QString& key) {
        if (stack_.isEmpty() && key != QLatin1String("d:multistatus")) return false;
        const QString parent = stack_.isEmpty() ? QString() : stack_.last();
        stack_.push_back(key);
        // Text is cleared on every start and end, so a value is the text after the element's last
        // child, which for a leaf is all of its text.
        text_.clear();
        if (key == QLatin1String("d:response")) {
            // A new response starts empty. A propstat's properties gather in pending_ and reach
            // the response only when its status is 2xx.
            entry_ = Entry();
        } else if (key == QLatin1String("d:propstat")) {
            pending_ = Props();
            propstatStatus_ = 0;
        } else if (within("d:prop")) {
            startProp(key, parent);
        }
        return true;
    }

    // These properties count by their presence alone: collection or addressbook under
    // resourcetype, sync-collection within supported-report-set, and any address-data.
    void startProp(const QString& key, const QString& parent) {
        if (parent == QLatin1String("d:resourcetype")) {
            if (key == QLatin1String("d:collection")) pending_.collection = true;
            if (key == QLatin1String("c:addressbook")) pending_.addressBook = true;
        } else if (key == QLatin1String("d:sync-collection") && within("d:supported-report-set")) {
            pending_.syncReport = true;
        } else if (key == QLatin1String("c:address-data")) {
            pending_.hasData = true;
        }
    }

    // Card text escapes the 8192-character cap of other text but is held to maxCard. With 900
    // characters held, a 200-character chunk against a maxCard of 1000 clears the data, and later
    // chunks of that element are ignored.
    void characters(QStringView chars) {
        if (!stack_.isEmpty() && stack_.last() == QLatin1String("c:address-data")) {
            if (pending_.dataTooLarge) return;
            if (pending_.addressData.size() + chars.size() > maxCard_) {
                pending_.dataTooLarge = true;
                pending_.addressData.clear();
                return;
            }
            pending_.addressData += chars;
        } else if (text_.size() < 8192) {
            text_ += chars;
        }
    }

    void end() {
        // QXmlStreamReader pairs each EndElement with an earlier StartElement, which start pushed,
        // so the stack holds this key.
        const QString key = stack_.takeLast();
        const QString parent = stack_.isEmpty() ? QString() : stack_.last();
        const QString value = text_.trimmed();
        // Structural elements are handled first; only the others can be property values.
        if (!endStructure(key, parent, value)) endValue(key, parent, value);
        text_.clear();
    }

    // The end of a response, a propstat or their href and status; false for
    // any other element.
    bool endStructure(const QString& key, const QString& parent, const QString& value) {
        // Only the first href of a response is kept.
        if (key == QLatin1String("d:href") && parent == QLatin1String("d:response")) {
            if (entry_.href.isEmpty()) entry_.href = value;
        } else if (key == QLatin1String("d:status") && parent == QLatin1String("d:response")) {
            entry_.status = StatusOf(value);
        } else if (key == QLatin1String("d:status") && parent == QLatin1String("d:propstat")) {
            propstatStatus_ = StatusOf(value);
        } else if (key == QLatin1String("d:propstat")) {
            // A propstat whose status is not 2xx, such as 404 for properties the server lacks, is
            // dropped whole.
            if (propstatStatus_ >= 200 && propstatStatus_ < 300) keepPending();
        } else if (key == QLatin1String("d:response")) {
            // The response is pushed even without an href; callers resolve its href against the
            // book.
            out_->entries.push_back(std::move(entry_));
            entry_ = Entry();
        } else {
            return false;
        }
        return true;
    }

    // A successful propstat's properties go to its response.
    void keepPending() {
        // Merges instead of replacing, so a response split over several 2xx propstats keeps each
        // property; the flags can only turn on.
        Props& p = entry_.props;
        if (!pending_.etag.isEmpty()) p.etag = pending_.etag;
        if (!pending_.displayName.isEmpty()) p.displayName = pending_.displayName;
        p.collection = p.collection || pending_.collection;
        p.addressBook = p.addressBook || pending_.addressBook;
        p.syncReport = p.syncReport || pending_.syncReport;
        if (!pending_.principal.isEmpty()) p.principal = pending_.principal;
        if (!pending_.homeSet.isEmpty()) p.homeSet = pending_.homeSet;
        // Address data is taken only from a propstat that had address-data, together with its
        // too-large flag.
        if (pending_.hasData) {
            p.hasData = true;
            p.dataTooLarge = pending_.dataTooLarge;
            p.addressData = std::move(pending_.addressData);
        }
    }

    // The sync-token counts only as a direct child of the multistatus root, not inside a response.
    void endValue(const QString& key, const QString& parent, const QString& value) {
        if (key == QLatin1String("d:getetag")) {
            pending_.etag = value.toUtf8();
        } else if (key == QLatin1String("d:displayname")) {
            pending_.displayName = value;
        } else if (key == QLatin1String("d:href") &&
                   parent == QLatin1String("d:current-user-principal")) {
            pending_.principal = value;
        } else if (key == QLatin1String("d:href") &&
                   parent == QLatin1String("c:addressbook-home-set")) {
            // Only the first home-set href is kept.
            if (pending_.homeSet.isEmpty()) pending_.homeSet = value;
        } else if (key == QLatin1String("d:sync-token") &&
                   parent == QLatin1String("d:multistatus")) {
            out_->token = value.toUtf8();
            out_->hasToken = true;
        }
    }

    qint64 maxCard_;
    Multistatus* out_;
    QStringList stack_;
    Entry entry_;
    Props pending_;
    int propstatStatus_ = 0;
    QString text_;
};

// A fresh reader for each body, so no state carries from one call to the next.
std::optional<QString> ParseMultistatus(const QByteArray& body, qint64 maxCard, Multistatus* out) {
    return MultistatusReader(maxCard, out).read(body);
}

// The preconditions a DAV:error body names: "c:no-uid-conflict" with its
// href, "d:valid-sync-token", ...
struct Precondition {
    QStringList names;
    QString href;
};

// Reads a DAV:error body. Any other root, a DTD or malformed XML yields an empty Precondition,
// which matches no name.
Precondition ParseError(const QByteArray& body) {
    Precondition p;
    QXmlStreamReader xml(body);
    QStringList stack;
    QString text;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) return {};
        if (token == QXmlStreamReader::StartElement) {
            const QString key = Key(xml);
            if (stack.isEmpty() && key != QLatin1String("d:error")) return {};
            // The names are the direct children of the error root only.
            if (stack.size() == 1) p.names.push_back(key);
            stack.push_back(key);
            text.clear();
        } else if (token == QXmlStreamReader::Characters && text.size() < 8192) {
            text += xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            const QString key = stack.takeLast();
            // Keeps the first href inside no-uid-conflict, which names the card already holding
            // the UID.
            if (key == QLatin1String("d:href") && !stack.isEmpty() &&
                stack.last() == QLatin1String("c:no-uid-conflict") && p.href.isEmpty())
                p.href = text.trimmed();
            text.clear();
        }
    }
    if (xml.hasError()) return {};
    return p;
}

} // namespace

struct Client::Request {
    QByteArray verb;
    QUrl url;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The most response bytes accepted; the reply is aborted beyond it.
    qint64 cap = 0;
};

struct Client::Response {
    int status = 0;
    QUrl url; // after the redirects
    QByteArray body;
    QByteArray etag;
};

// User info in the server address is dropped, so credentials come only from the account's user and
// password; an empty path becomes "/".
Client::Client(Account account) : account_(std::move(account)) {
    account_.server.setUserInfo(QString());
    if (account_.server.path().isEmpty()) account_.server.setPath(QStringLiteral("/"));
}

Client::~Client() = default;

// Accepts an href only when it names a direct member of the book. A bare name without '/' is
// checked as it is; a path is resolved against the book and must keep its origin, have no query or
// fragment, and have one segment more than the book. With book /dav/u/b/, "/dav/u/b/x.vcf" gives
// "x.vcf", while "/dav/u/b/sub/x.vcf" and "/dav/u/other.vcf" give nothing.
std::optional<QString> Client::MemberName(const QUrl& book, const QString& href) {
    // Refuses names that are empty, "." or "..", contain '/', or hold control characters.
    auto sound = [](const QString& name) -> std::optional<QString> {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
            name.contains(QLatin1Char('/')))
            return std::nullopt;
        for (const QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
        return name;
    };
    // A bare name is not percent-decoded before the check.
    if (!href.contains(QLatin1Char('/'))) return sound(href);
    const QUrl base = WithSlash(book);
    const QUrl url = base.resolved(QUrl(href, QUrl::TolerantMode));
    if (!url.isValid() || !SameOrigin(url, base) || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString basePath = base.path(QUrl::FullyEncoded);
    const QString path = url.path(QUrl::FullyEncoded);
    // Segment by segment, each decoded on its own: "%2F" is no separator.
    auto segments = [](const QString& p) {
        QStringList out;
        for (const QString& s : p.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            out.push_back(QUrl::fromPercentEncoding(s.toUtf8()));
        return out;
    };
    const QStringList bookSegments = segments(basePath);
    const QStringList hrefSegments = segments(path);
    // A trailing '/' marks a collection, never a card.
    if (hrefSegments.size() != bookSegments.size() + 1 || path.endsWith(QLatin1Char('/')))
        return std::nullopt;
    for (int i = 0; i < bookSegments.size(); ++i)
        if (bookSegments[i] != hrefSegments[i]) return std::nullopt;
    return sound(hrefSegments.last());
}

// Percent-encodes the whole name, so a '/' or '%' in it stays inside one segment: "a/b" becomes
// "a%2Fb".
QUrl Client::memberUrl(const QUrl& book, const QString& name) const {
    QUrl url = WithSlash(book);
    url.setPath(url.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(name)),
                QUrl::TolerantMode);
    return url;
}

namespace {

// Counts the answers of every client of the process, for the answer hook.
std::function<void(int)>& AnswerHook() {
    // One hook shared by every Client in the process, kept in a function-local static.
    static std::function<void(int)> hook;
    return hook;
}
// Running count of concluded requests passed to the hook; reset whenever a hook is set.
int answers = 0;

} // namespace

void SetAnswerHook(std::function<void(int)> hook) {
    AnswerHook() = std::move(hook);
    answers = 0;
}

// One request on its way, through its redirects.
struct Client::Flight {
    Request request;
    QUrl url;
    int hop = 0;
    // The current hop's reply; reset before each new hop and once a result is set.
    std::unique_ptr<QNetworkReply> reply;
    // Restarted on every download chunk and upload progress, so only silence expires it; total
    // bounds the whole hop.
    QTimer idle;
    QTimer total;
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
    bool finished = false;
    QList<QSslError> sslErrors;
    // Set once the request is over, successfully or not; sendAll treats a set result as done.
    std::optional<DavResult<Response>> result;

    // Appends whatever the reply has ready unless that would pass request.cap. With 900 bytes held
    // and 200 available against a cap of 1000, the reply is aborted and tooLarge set, and later
    // calls read nothing.
    void take() {
        QNetworkReply* r = reply.get();
        if (tooLarge || !r) return;
        if (body.size() + r->bytesAvailable() > request.cap) {
            tooLarge = true;
            r->abort();
            return;
        }
        body += r->readAll();
    }
};

void Client::start(Flight& f, QEventLoop& loop) {
    // The network manager is made on first use and reused by later requests of this client.
    if (!net_) net_ = std::make_unique<QNetworkAccessManager>();
    const QUrl& url = f.url;
    const QString scheme = url.scheme();
    // Checked on every hop, so a redirect to any other scheme is refused here as well.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        f.result = Error(
            DavError::Kind::Refused,
            QStringLiteral("The address %1 is neither https:// nor http://.").arg(Shown(url)));
        return;
    }
    // Host names are compared case-insensitively, and the password goes only to the account's own
    // host, so a redirect to another host gets no Authorization header.
    const bool ownHost = url.host().compare(account_.server.host(), Qt::CaseInsensitive) == 0;
    const bool safe = scheme == QLatin1String("https") || IsLoopback(url.host());
    // The password may travel only over https or to a loopback host; plain http to the account's
    // host while a password is set is refused before anything is sent.
    if (ownHost && !safe && !account_.password.isEmpty()) {
        f.result = Error(DavError::Kind::Refused,
                         QStringLiteral("The password is sent only over an encrypted connection: "
                                        "the server's address %1 must begin with https://.")
                             .arg(Shown(url)));
        return;
    }

    QNetworkRequest req(url);
    // Redirects are followed by conclude, not by Qt, so every hop passes the checks above again.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    // No cache is read or written: every answer comes from the server.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Servers list their clients by this (Nextcloud's devices, logs).
    req.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Tarnwick Contacts"));
    // Extra CA certificates are added to the system defaults, not put in their place.
    if (!account_.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> cas = ssl.caCertificates();
        cas += account_.extraCaCertificates;
        ssl.setCaCertificates(cas);
        req.setSslConfiguration(ssl);
    }
    // Authorization is set after the request's own headers, so it replaces any header of the same
    // name.
    for (const auto& [name, value] : f.request.headers) req.setRawHeader(name, value);
    if (ownHost && safe && !account_.password.isEmpty())
        req.setRawHeader(
            "Authorization",
            "Basic " + (account_.user + QLatin1Char(':') + account_.password).toUtf8().toBase64());
    // PUT bodies are vCards; every other body is XML.
    if (!f.request.body.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      f.request.verb == "PUT" ? QByteArray("text/vcard; charset=utf-8")
                                              : QByteArray("application/xml; charset=utf-8"));

    // Per-hop state is reset, since start runs again on the same Flight for each redirect.
    f.body.clear();
    f.timedOut = f.tooLarge = f.finished = false;
    f.sslErrors.clear();
    f.reply.reset(net_->sendCustomRequest(req, f.request.verb, f.request.body));
    QNetworkReply* r = f.reply.get();
    // The lambdas hold a raw pointer to the Flight, which sendAll keeps alive in a unique_ptr for
    // the whole loop; the connections to r end when the reply is destroyed.
    Flight* p = &f;
    f.idle.setSingleShot(true);
    f.idle.setInterval(account_.timeoutMs);
    f.total.setSingleShot(true);
    // The total limit is ten times the idle one and at least 10 seconds: 30000 ms idle gives 300
    // seconds, and 500 ms gives 10 seconds.
    f.total.setInterval(std::max(account_.timeoutMs, 1000) * 10);
    // A declared Content-Length above the cap aborts the reply before any body is read.
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [p, r] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > p->request.cap && !p->tooLarge) {
            p->tooLarge = true;
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [p] {
        p->idle.start();
        p->take();
    });
    QObject::connect(r, &QNetworkReply::uploadProgress, r, [p] { p->idle.start(); });
    QObject::connect(r, &QNetworkReply::sslErrors, r,
                     [p](const QList<QSslError>& errors) { p->sslErrors += errors; });
    // Each finished reply wakes the loop, and sendAll then looks for flights to conclude.
    QObject::connect(r, &QNetworkReply::finished, r, [p, &loop] {
        p->finished = true;
        p->idle.stop();
        p->total.stop();
        loop.quit();
    });
    // Expiry aborts the reply, which then finishes; conclude checks timedOut before anything else.
    auto expire = [p] {
        p->timedOut = true;
        if (p->reply) p->reply->abort();
    };
    // Connections left by earlier hops are cleared, so each timer fires only this hop's expire.
    QObject::disconnect(&f.idle, nullptr, nullptr, nullptr);
    QObject::disconnect(&f.total, nullptr, nullptr, nullptr);
    QObject::connect(&f.idle, &QTimer::timeout, r, expire);
    QObject::connect(&f.total, &QTimer::timeout, r, expire);
    // A reply that is already finished starts no timers and is concluded on the next pass of
    // sendAll.
    if (r->isFinished()) {
        f.finished = true;
    } else {
        f.idle.start();
        f.total.start();
    }
}

// After the reply finished: its result, or the next hop of a redirect.
void Client::conclude(Flight& f, QEventLoop& loop) {
    // Reads what remains of the body before the outcome is judged.
    f.take();
    QNetworkReply* r = f.reply.get();
    const QUrl url = f.url;
    // Every outcome ends here: the result is set, the reply dropped, and the hook told the running
    // count of answers.
    auto done = [&](DavResult<Response> result) {
        f.result = std::move(result);
        f.reply.reset();
        if (AnswerHook()) AnswerHook()(++answers);
    };
    // Timeout and size come before the HTTP status, since both end in an abort.
    if (f.timedOut)
        return done(Error(DavError::Kind::Timeout,
                          QStringLiteral("The server at %1 did not answer within %2 seconds.")
                              .arg(Shown(url))
                              .arg(account_.timeoutMs / 1000.0)));
    if (f.tooLarge)
        return done(Error(DavError::Kind::BadAnswer,
                          QStringLiteral("The server's answer from %1 is larger than %2 MB; it "
                                         "was not read.")
                              .arg(Shown(url), Megabytes(f.request.cap))));
    // Collected TLS errors or a failed handshake both become a Tls error, named by the first
    // reason.
    if (!f.sslErrors.isEmpty() || r->error() == QNetworkReply::SslHandshakeFailedError) {
        const QString why =
            f.sslErrors.isEmpty() ? r->errorString() : f.sslErrors.first().errorString();
        return done(Error(DavError::Kind::Tls,
                          QStringLiteral("The server at %1 has no certificate this computer "
                                         "trusts (%2); nothing was sent.")
                              .arg(Shown(url), why)));
    }
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No HTTP status means no answer arrived at all, and the reply's error text says why.
    if (status == 0)
        return done(Error(DavError::Kind::Network,
                          QStringLiteral("The server at %1 could not be reached: %2.")
                              .arg(Shown(url), r->errorString())));
    // These codes are followed by hand; 304 and every other 3xx are returned as answers.
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        const QByteArray location = r->rawHeader("Location");
        // Location may be relative; it is resolved against the current hop's address.
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        if (location.isEmpty() || !next.isValid())
            return done(Error(DavError::Kind::BadAnswer,
                              QStringLiteral("The server at %1 sent the request on without "
                                             "saying where.")
                                  .arg(Shown(url)),
                              status));
        // A move from https to any other scheme is refused, while http to https is followed.
        if (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
            return done(Error(DavError::Kind::Refused,
                              QStringLiteral("The server at %1 sent the request on to an "
                                             "unencrypted address (%2); it was not followed.")
                                  .arg(Shown(url), Shown(next)),
                              status));
        // hop counts this Flight's redirects: the first five are followed and the sixth ends it,
        // and the message names the first address asked.
        if (++f.hop > kMaxRedirects)
            return done(Error(DavError::Kind::Refused,
                              QStringLiteral("The server at %1 sent the request on more than %2 "
                                             "times; it was not followed further.")
                                  .arg(Shown(f.request.url))
                                  .arg(kMaxRedirects)));
        // The old reply is dropped before start makes the next one on the same Flight.
        f.reply.reset();
        f.url = next;
        start(f, loop);
        return;
    }
    Response response;
    response.status = status;
    response.url = url;
    response.body = std::move(f.body);
    // The ETag header exactly as sent, quotes included, for a later If-Match.
    response.etag = r->rawHeader("ETag");
    done(std::move(response));
}

// Runs up to inFlight requests at once (at least 1) and returns their results in the order given.
// Each pass starts flights while there is room and concludes every finished one. It waits in the
// event loop only when nothing was concluded; a conclude that starts a redirect keeps its flight
// running.
QList<DavResult<Client::Response>> Client::sendAll(QList<Request> requests, int inFlight) {
    std::vector<std::unique_ptr<Flight>> flights;
    flights.reserve(size_t(requests.size()));
    for (Request& request : requests) {
        auto f = std::make_unique<Flight>();
        f->url = request.url;
        f->request = std::move(request);
        flights.push_back(std::move(f));
    }
    QEventLoop loop;
    size_t next = 0;
    int running = 0;
    inFlight = std::max(inFlight, 1);
    for (;;) {
        while (running < inFlight && next < flights.size()) {
            Flight& f = *flights[next++];
            start(f, loop);
            // A flight refused inside start already has a result and takes no place.
            if (!f.result) ++running;
        }
        bool concluded = false;
        for (size_t i = 0; i < next; ++i) {
            Flight& f = *flights[i];
            if (f.result || !f.finished) continue;
            conclude(f, loop);
            concluded = true;
            if (f.result) --running;
        }
        // Loops again without waiting, since a concluded flight may have freed a place or started
        // another hop.
        if (concluded) continue;
        // The while above starts every flight while places are free, so running 0 here means every
        // flight has a result.
        if (running == 0) break;
        // User input events are not handled during the wait; timers and network signals are.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QList<DavResult<Response>> results;
    results.reserve(qsizetype(flights.size()));
    // Every flight has a result by now, so the dereference holds.
    for (auto& f : flights) results.push_back(std::move(*f->result));
    return results;
}

DavResult<Client::Response> Client::send(Request request) {
    return sendAll({std::move(request)}, 1).takeFirst();
}

namespace {

// The failure an unexpected status stands for.
DavError StatusError(int status, const QUrl& url) {
    switch (status) {
    case 401:
        return Error(DavError::Kind::Auth,
                     QStringLiteral("The server refused the user name or password."), status);
    case 404:
    case 410:
        return Error(DavError::Kind::NotFound,
                     QStringLiteral("The server has nothing at %1.").arg(Shown(url)), status);
    case 412:
        return Error(DavError::Kind::PreconditionFailed,
                     QStringLiteral("The card at %1 changed on the server since it was last "
                                    "read.")
                         .arg(Shown(url)),
                     status);
    default:
        return Error(DavError::Kind::Http,
                     QStringLiteral("The server answered HTTP %1 to the request for %2.")
                         .arg(status)
                         .arg(Shown(url)),
                     status);
    }
}

DavError Malformed(const QUrl& url, const QString& why) {
    return Error(
        DavError::Kind::BadAnswer,
        QStringLiteral("The server's answer from %1 could not be read: %2.").arg(Shown(url), why));
}

// props is raw XML placed unescaped between the prop tags; each caller passes a literal.
QByteArray Propfind(const char* props) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                      "<d:prop>") +
           props + "</d:prop></d:propfind>";
}

Skipped Outside(const QString& href) {
    return Skipped{href, QStringLiteral("The server named %1, which is not a card of the address "
                                        "book; it was left alone.")
                             .arg(href)};
}

} // namespace

namespace {

// Where a PROPFIND for the home set was answered from, and what it named.
using HomeAnswer = std::pair<QUrl, Props>;

// Any 207 with readable XML succeeds, even one naming neither principal nor home set. The last
// entry naming each wins, and the address after redirects is kept so relative hrefs resolve there.
DavResult<HomeAnswer> ReadHomeAnswer(DavResult<Client::Response> r, qint64 maxCard) {
    if (!r) return r.error();
    if (r->status != 207) return StatusError(r->status, r->url);
    Multistatus ms;
    if (auto bad = ParseMultistatus(r->body, maxCard, &ms)) return Malformed(r->url, *bad);
    Props props;
    for (const Entry& e : ms.entries) {
        if (!e.props.principal.isEmpty()) props.principal = e.props.principal;
        if (!e.props.homeSet.isEmpty()) props.homeSet = e.props.homeSet;
    }
    return std::pair{r->url, props};
}

// The folder `href` names, as seen from `from`; nothing on another server.
std::optional<QUrl> Inside(const QUrl& from, const QString& href) {
    // Resolves href against the address that answered, keeps it only on the same origin, and ends
    // it with '/'.
    const QUrl url = WithSlash(from.resolved(QUrl(href, QUrl::TolerantMode)));
    if (!url.isValid() || !SameOrigin(url, from)) return std::nullopt;
    return url;
}

// A failure at one start that leaves the next start worth asking.
bool TryNextStart(const DavError& error) {
    const auto kind = error.kind;
    return kind == DavError::Kind::NotFound || kind == DavError::Kind::Http ||
           kind == DavError::Kind::BadAnswer;
}

// The home set an answer leads to, asking the user's principal when the
// answer names only that; nothing when it names neither.
DavResult<std::optional<QUrl>>
HomeOf(HomeAnswer found, const std::function<DavResult<HomeAnswer>(const QUrl&)>& ask) {
    // At most one extra PROPFIND: only the principal's home set is used, so a principal that names
    // another principal is not followed.
    auto [from, props] = std::move(found);
    if (props.homeSet.isEmpty() && !props.principal.isEmpty()) {
        const auto principal = Inside(from, props.principal);
        if (!principal)
            return Malformed(from, QStringLiteral("the user's principal lies on another "
                                                  "server"));
        auto second = ask(*principal);
        if (!second) return second.error();
        from = second->first;
        props.homeSet = second->second.homeSet;
    }
    // No home set even then is an empty optional, not an error, so homeSet moves on to the next
    // start.
    if (props.homeSet.isEmpty()) return std::optional<QUrl>();
    const auto home = Inside(from, props.homeSet);
    if (!home) return Malformed(from, QStringLiteral("the address books lie on another server"));
    return home;
}

} // namespace

DavResult<QUrl> Client::homeSet() {
    if (homeSet_) return *homeSet_;
    QUrl wellKnown = account_.server;
    wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
    const QList<QUrl> starts = account_.server.path() == QLatin1String("/")
                                   ? QList<QUrl>{wellKnown, account_.server}
                                   : QList<QUrl>{account_.server, wellKnown};
    const QByteArray body = Propfind("<d:current-user-principal/><c:addressbook-home-set/>");
    auto ask = [&](const QUrl& url) {
        // Depth 0 asks about the start itself only.
        return ReadHomeAnswer(send({"PROPFIND", url, body, {{"Depth", "0"}}, account_.maxXmlBytes}),
                              account_.maxCardBytes);
    };
    std::optional<DavError> last;
    for (const QUrl& start : starts) {
        auto found = ask(start);
        if (!found) {
            // The first skippable error is remembered for the final message.
            if (!TryNextStart(found.error())) return found.error();
            if (!last) last = found.error();
            continue;
        }
        auto home = HomeOf(std::move(*found), ask);
        if (!home) return home.error();
        if (!*home) continue;
        homeSet_ = **home;
        return **home;
    }
    // A remembered error other than NotFound, such as HTTP 500, is returned. When every start gave
    // 404 or no home set, a plain NotFound says no address books are offered.
    if (last && last->kind != DavError::Kind::NotFound) return *last;
    return Error(DavError::Kind::NotFound,
                 QStringLiteral("The server at %1 offers no address books (CardDAV) to this "
                                "user.")
                     .arg(Shown(account_.server)));
}

// A Depth 1 PROPFIND lists the home set and its children. Only entries flagged as address books on
// the same origin are kept.
DavResult<QList<AddressBook>> Client::addressBooks() {
    auto home = homeSet();
    if (!home) return home.error();
    auto r = send({"PROPFIND",
                   *home,
                   Propfind("<d:resourcetype/><d:displayname/><d:supported-report-set/>"),
                   {{"Depth", "1"}},
                   account_.maxXmlBytes});
    if (!r) return r.error();
    if (r->status != 207) return StatusError(r->status, r->url);
    Multistatus ms;
    if (auto bad = ParseMultistatus(r->body, account_.maxCardBytes, &ms))
        return Malformed(r->url, *bad);
    QList<AddressBook> books;
    for (const Entry& e : ms.entries) {
        if (!e.props.addressBook) continue;
        const QUrl url = WithSlash(r->url.resolved(QUrl(e.href, QUrl::TolerantMode)));
        if (!url.isValid() || !SameOrigin(url, r->url)) continue;
        AddressBook book;
        book.url = url;
        book.displayName = e.props.displayName;
        if (book.displayName.isEmpty()) {
            // With no display name the last path segment stands in: /dav/u/work/ gives "work".
            const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            book.displayName = parts.isEmpty() ? QString() : parts.last();
        }
        book.syncCollection = e.props.syncReport;
        books.push_back(book);
    }
    return books;
}

// Makes a new collection named by a random UUID under the home set with an extended MKCOL, which
// must answer 201. It then asks once whether the new book supports sync-collection.
DavResult<AddressBook> Client::createAddressBook(const QString& displayName) {
    auto home = homeSet();
    if (!home) return home.error();
    QUrl url = *home;
    url.setPath(home->path(QUrl::FullyEncoded) +
                    QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/'),
                QUrl::TolerantMode);
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:mkcol xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop>"
        "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype><d:displayname>" +
        Escaped(displayName) + "</d:displayname></d:prop></d:set></d:mkcol>";
    auto made = send({"MKCOL", url, body, {}, account_.maxXmlBytes});
    if (!made) return made.error();
    if (made->status != 201) return StatusError(made->status, made->url);
    auto r = send({"PROPFIND",
                   url,
                   Propfind("<d:supported-report-set/>"),
                   {{"Depth", "0"}},
                   account_.maxXmlBytes});
    if (!r) return r.error();
    AddressBook book{url, displayName, false};
    if (r->status == 207) {
        Multistatus ms;
        // A non-207 or unreadable PROPFIND leaves syncCollection false instead of failing the
        // creation; only a failed request does.
        if (!ParseMultistatus(r->body, account_.maxCardBytes, &ms))
            for (const Entry& e : ms.entries) book.syncCollection |= e.props.syncReport;
    }
    return book;
}

// Some servers (Xandikos) fail with a 500 on a token they cannot use instead
// of the valid-sync-token precondition: when the book itself still answers,
// it was the token, and the sync lists everything once; when it does not, the
// server is in trouble and the 500 stands.
bool Client::answersForTheBook(const QUrl& book) {
    // Any request failure or status other than 207 counts as the book not answering; this costs
    // one extra PROPFIND.
    auto r = send(
        {"PROPFIND", book, Propfind("<d:sync-token/>"), {{"Depth", "0"}}, account_.maxXmlBytes});
    return r && r->status == 207;
}

// An empty token asks for the full list, as RFC 6578 sets out for an initial sync. Each member
// becomes removed on 404/410, changed with its ETag, or skipped when it lies outside the book or
// has no ETag.
DavResult<Changes> Client::changesSince(const QUrl& bookUrl, const QByteArray& token) {
    const QUrl book = WithSlash(bookUrl);
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" +
        Escaped(QString::fromUtf8(token)) +
        "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
        "</d:sync-collection>";
    auto r = send({"REPORT", book, body, {{"Depth", "0"}}, account_.maxXmlBytes});
    if (!r) return r.error();
    if (r->status != 207) {
        const Precondition p = ParseError(r->body);
        // The 5xx case needs a non-empty token, since an empty one cannot be the cause.
        if (p.names.contains(QLatin1String("d:valid-sync-token")) ||
            (r->status >= 500 && !token.isEmpty() && answersForTheBook(book)))
            return Error(DavError::Kind::InvalidSyncToken,
                         QStringLiteral("The server no longer knows the state of the last sync; "
                                        "every card is compared again."),
                         r->status);
        return StatusError(r->status, r->url);
    }
    Multistatus ms;
    if (auto bad = ParseMultistatus(r->body, account_.maxCardBytes, &ms))
        return Malformed(r->url, *bad);
    // A 207 without a non-empty sync-token is refused as malformed.
    if (!ms.hasToken || ms.token.isEmpty())
        return Malformed(r->url, QStringLiteral("it has no sync token"));
    Changes changes;
    changes.token = ms.token;
    for (const Entry& e : ms.entries) {
        const QUrl at = book.resolved(QUrl(e.href, QUrl::TolerantMode));
        // The book's own response carries no card; a 507 on it marks the list as truncated, with
        // more changes left on the server.
        if (WithSlash(at) == book) {
            if (e.status == 507) changes.truncated = true;
            continue;
        }
        const auto name = MemberName(book, e.href);
        if (!name) {
            changes.skipped.push_back(Outside(e.href));
            continue;
        }
        // Removal is judged before the collection flag and the ETag, since a removed member
        // carries no properties.
        if (e.status == 404 || e.status == 410) {
            changes.removed.push_back(*name);
        } else if (e.props.collection) {
            continue;
        } else if (!e.props.etag.isEmpty()) {
            changes.changed.push_back(CardRef{*name, e.props.etag});
        } else {
            changes.skipped.push_back(
                Skipped{e.href, QStringLiteral("The server gave no ETag for %1; it was left "
                                               "alone.")
                                    .arg(e.href)});
        }
    }
    return changes;
}

// A Depth 1 PROPFIND of the book, filtered as changesSince filters, but with no removals and no
// token.
DavResult<Listing> Client::listCards(const QUrl& bookUrl) {
    const QUrl book = WithSlash(bookUrl);
    auto r = send({"PROPFIND",
                   book,
                   Propfind("<d:resourcetype/><d:getetag/>"),
                   {{"Depth", "1"}},
                   account_.maxXmlBytes});
    if (!r) return r.error();
    if (r->status != 207) return StatusError(r->status, r->url);
    Multistatus ms;
    if (auto bad = ParseMultistatus(r->body, account_.maxCardBytes, &ms))
        return Malformed(r->url, *bad);
    Listing listing;
    for (const Entry& e : ms.entries) {
        if (WithSlash(book.resolved(QUrl(e.href, QUrl::TolerantMode))) == book ||
            e.props.collection)
            continue;
        const auto name = MemberName(book, e.href);
        if (!name) {
            listing.skipped.push_back(Outside(e.href));
        } else if (e.props.etag.isEmpty()) {
            listing.skipped.push_back(
                Skipped{e.href, QStringLiteral("The server gave no ETag for %1; it was left "
                                               "alone.")
                                    .arg(e.href)});
        } else {
            listing.cards.push_back(CardRef{*name, e.props.etag});
        }
    }
    return listing;
}

namespace {

Skipped TooLarge(const QString& href, const QString& name, qint64 maxCard) {
    return Skipped{href, QStringLiteral("The card %1 is larger than %2 MB; it was left on the "
                                        "server.")
                             .arg(name, Megabytes(maxCard))};
}

// One answer of a multiget for the card `name`: the card, or why there is none.
void TakeFetched(Entry& e, const QString& name, qint64 maxCard, Fetched* fetched) {
    // A response counts as gone on 404/410, or when it has its own status but no address-data.
    // Gone, dataless or ETag-less cards are missing; for example, status 200 with data but no ETag
    // is missing.
    const bool gone = e.status == 404 || e.status == 410 || (!e.props.hasData && e.status != 0);
    if (!gone && e.props.dataTooLarge) {
        fetched->skipped.push_back(TooLarge(e.href, name, maxCard));
    } else if (gone || !e.props.hasData || e.props.etag.isEmpty()) {
        fetched->missing.push_back(name);
    } else {
        // Line ends are brought back to CRLF before the size check, so the bytes counted are the
        // bytes kept; 1000 LF line ends add 1000 bytes.
        QByteArray data = WithCrLf(e.props.addressData.toUtf8());
        if (data.size() > maxCard) {
            fetched->skipped.push_back(TooLarge(e.href, name, maxCard));
            return;
        }
        fetched->cards.push_back(Card{name, e.props.etag, std::move(data)});
    }
}

// The answers of a multiget for `batch`; a card it does not answer is missing.
void TakeBatch(const QUrl& book, QStringList unanswered, QList<Entry>& entries, qint64 maxCard,
               Fetched* fetched) {
    // Each name of the batch is answered at most once. A repeated or unasked href is skipped as
    // outside, and names the server never answered join missing.
    for (Entry& e : entries) {
        const auto name = Client::MemberName(book, e.href);
        if (!name || !unanswered.contains(*name)) {
            fetched->skipped.push_back(Outside(e.href));
            continue;
        }
        unanswered.removeOne(*name);
        TakeFetched(e, *name, maxCard, fetched);
    }
    fetched->missing += unanswered;
}

} // namespace

DavResult<Fetched> Client::fetchCards(const QUrl& bookUrl, const QStringList& hrefs) {
    const QUrl book = WithSlash(bookUrl);
    Fetched fetched;
    QStringList names;
    // Names are de-duplicated before batching, so each card is asked for once.
    for (const QString& href : hrefs) {
        const auto name = MemberName(book, href);
        if (!name)
            fetched.skipped.push_back(Outside(href));
        else if (!names.contains(*name))
            names.push_back(*name);
    }
    for (qsizetype from = 0; from < names.size(); from += kBatch) {
        const QStringList batch = names.mid(from, kBatch);
        QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<c:addressbook-multiget xmlns:d=\"DAV:\" "
                          "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                          "<d:prop><d:getetag/><c:address-data/></d:prop>";
        for (const QString& name : batch)
            body +=
                "<d:href>" + Escaped(memberUrl(book, name).path(QUrl::FullyEncoded)) + "</d:href>";
        body += "</c:addressbook-multiget>";
        auto r = send({"REPORT", book, body, {}, account_.maxXmlBytes});
        // A failing batch fails the whole fetch, and the cards of earlier batches go with it.
        if (!r) return r.error();
        if (r->status != 207) return StatusError(r->status, r->url);
        Multistatus ms;
        if (auto bad = ParseMultistatus(r->body, account_.maxCardBytes, &ms))
            return Malformed(r->url, *bad);
        TakeBatch(book, batch, ms.entries, account_.maxCardBytes, &fetched);
    }
    return fetched;
}

// An empty ifMatch sends If-None-Match: *, so a new card cannot overwrite one at that name.
// Otherwise If-Match with the last ETag makes the PUT fail with 412 once the card has changed.
std::optional<Client::Request> Client::putRequest(const QUrl& book, const Put& put,
                                                  DavError* refused) const {
    const auto name = MemberName(book, put.href);
    if (!name) {
        *refused = Error(DavError::Kind::Refused, Outside(put.href).message);
        return std::nullopt;
    }
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (put.ifMatch.isEmpty())
        headers.push_back({"If-None-Match", "*"});
    else
        headers.push_back({"If-Match", put.ifMatch});
    // The vCard body is sent as given, and the answer is capped at maxXmlBytes like every other
    // request.
    return Request{"PUT", memberUrl(book, *name), put.vcard, headers, account_.maxXmlBytes};
}

DavResult<QByteArray> Client::putResult(const QUrl& book, const QString& href,
                                        DavResult<Response> r) const {
    if (!r) return r.error();
    if (r->status >= 200 && r->status < 300) {
        // A weak ETag cannot stand in an If-Match: fetch the card instead.
        if (r->etag.startsWith("W/")) return QByteArray();
        // A server that sends no ETag gives an empty result, as a weak ETag does.
        return r->etag;
    }
    const Precondition p = ParseError(r->body);
    // A UID conflict also names the card holding the UID, when the server's href for it is a book
    // member.
    if (p.names.contains(QLatin1String("c:no-uid-conflict"))) {
        DavError e = Error(DavError::Kind::UidConflict,
                           QStringLiteral("The address book already holds a card with the UID "
                                          "of %1.")
                               .arg(MemberName(book, href).value_or(href)),
                           r->status);
        if (const auto existing = MemberName(book, p.href)) e.existingHref = *existing;
        return e;
    }
    return StatusError(r->status, r->url);
}

DavResult<QByteArray> Client::putCard(const QUrl& bookUrl, const QString& href,
                                      const QByteArray& vcard, const QByteArray& ifMatch) {
    return putCards(bookUrl, {Put{href, vcard, ifMatch}}, 1).takeFirst();
}

QList<DavResult<QByteArray>> Client::putCards(const QUrl& bookUrl, const QList<Put>& puts,
                                              int inFlight) {
    const QUrl book = WithSlash(bookUrl);
    // refused keeps one place per put, in order, while answers holds only the sent ones. next
    // walks the answers, so results line up with puts.
    QList<std::optional<DavError>> refused;
    QList<Request> requests;
    for (const Put& put : puts) {
        DavError e;
        std::optional<Request> request = putRequest(book, put, &e);
        refused.push_back(request ? std::nullopt : std::optional<DavError>(e));
        if (request) requests.push_back(std::move(*request));
    }
    QList<DavResult<Response>> answers = sendAll(std::move(requests), inFlight);
    QList<DavResult<QByteArray>> results;
    qsizetype next = 0;
    for (qsizetype i = 0; i < puts.size(); ++i) {
        if (refused[i])
            results.push_back(*refused[i]);
        else
            results.push_back(putResult(book, puts[i].href, std::move(answers[next++])));
    }
    return results;
}

DavStatus Client::deleteCard(const QUrl& bookUrl, const QString& href, const QByteArray& ifMatch) {
    return deleteCards(bookUrl, {Delete{href, ifMatch}}, 1).takeFirst();
}

QList<DavStatus> Client::deleteCards(const QUrl& bookUrl, const QList<Delete>& deletes,
                                     int inFlight) {
    const QUrl book = WithSlash(bookUrl);
    QList<std::optional<DavError>> refused;
    QList<Request> requests;
    // Paired as in putCards: a refused href takes its place in results with no request sent.
    for (const Delete& d : deletes) {
        const auto name = MemberName(book, d.href);
        if (!name) {
            refused.push_back(Error(DavError::Kind::Refused, Outside(d.href).message));
            continue;
        }
        refused.push_back(std::nullopt);
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Without an ETag the DELETE is unconditional.
        if (!d.ifMatch.isEmpty()) headers.push_back({"If-Match", d.ifMatch});
        requests.push_back(
            Request{"DELETE", memberUrl(book, *name), {}, headers, account_.maxXmlBytes});
    }
    QList<DavResult<Response>> answers = sendAll(std::move(requests), inFlight);
    QList<DavStatus> results;
    qsizetype next = 0;
    for (qsizetype i = 0; i < deletes.size(); ++i) {
        if (refused[i]) {
            results.push_back(*refused[i]);
            continue;
        }
        DavResult<Response>& r = answers[next++];
        // Any 2xx counts as deleted; 404, 410 and 412 come back through StatusError as their own
        // kinds.
        if (!r)
            results.push_back(r.error());
        else if (r->status >= 200 && r->status < 300)
            results.push_back(DavStatus());
        else
            results.push_back(StatusError(r->status, r->url));
    }
    return results;
}

} // namespace tw::dav
