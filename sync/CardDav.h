// A CardDAV client (RFC 6352), blocking: each call sends its requests and
// waits for the answers in a local event loop, so it serves a worker thread
// and a command line alike. A Client belongs to the thread that first calls
// it; it must not be used while another event loop of that thread waits on it.
//
// What the server says is outside input: every answer is read with a cap,
// malformed XML is refused, and an address (href) outside the address book is
// skipped and said, never followed. The password goes out only over HTTPS or
// to this computer (127.0.0.1, ::1, localhost), only to the server's own host,
// and never into a message.
//
// A card's `href` is its name inside the address book, decoded ("a b.vcf"):
// the last segment of its address. Calls also take a server's absolute href
// ("/dav/anna/book/a%20b.vcf") and refuse one outside the book.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class QEventLoop;
class QNetworkAccessManager;

namespace tw::dav {

struct DavError {
    enum class Kind {
        Network,            // the server could not be reached, or the connection broke
        Timeout,            // no answer within the account's time
        Tls,                // the certificate was not trusted, or TLS failed
        Auth,               // 401: user name or password refused
        NotFound,           // 404 (or 410)
        PreconditionFailed, // 412: the ETag given no longer matches
        InvalidSyncToken,   // the sync token is no longer valid: list everything again
        UidConflict,        // another card in the book has the card's UID: existingHref
        BadAnswer,          // malformed, too large, or not what the protocol says
        Refused,            // refused here before sending (unsafe address, redirect...)
        Http,               // any other HTTP failure: httpStatus
    };
    Kind kind = Kind::Http;
    // The HTTP status when there was one, else 0.
    int httpStatus = 0;
    // A whole sentence for a user; never carries the password.
    QString message;
    // UidConflict: the name (in the book) of the card that already has the UID;
    // empty when the server named none inside the book.
    QString existingHref;
};

// A value or the DavError; follows std::expected like tw::Result.
template <class T> class [[nodiscard]] DavResult {
  public:
    DavResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    DavResult(DavError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & { return checked(std::get_if<0>(&v_)); }
    const T& value() const& { return checked(std::get_if<0>(&v_)); }
    T&& value() && { return std::move(checked(std::get_if<0>(&v_))); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const DavError& error() const { return checked(std::get_if<1>(&v_)); }

  private:
    template <class U> static U& checked(U* p) {
        if (!p) std::abort();
        return *p;
    }
    std::variant<T, DavError> v_;
};

template <> class [[nodiscard]] DavResult<void> {
  public:
    DavResult() = default;
    DavResult(DavError error) : error_(std::move(error)) {}
    bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }
    const DavError& error() const {
        if (!error_) std::abort();
        return *error_;
    }

  private:
    std::optional<DavError> error_;
};

using DavStatus = DavResult<void>;

struct Account {
    // Where to start: the server ("https://dav.example.org/") or any address
    // of the user's on it. A user:password inside the URL is dropped.
    QUrl server;
    QString user;
    QString password;
    // How long one request may go without a byte from the server.
    int timeoutMs = 30000;
    // Caps on what is read: a multistatus answer, and one card.
    qint64 maxXmlBytes = qint64(64) * 1024 * 1024;
    qint64 maxCardBytes = qint64(1024) * 1024;
    // Certificates trusted besides the system's store (a private CA; the
    // tests' own server). Empty: the system's store alone.
    QList<QSslCertificate> extraCaCertificates;
};

struct AddressBook {
    QUrl url; // ends with '/'
    QString displayName;
    bool syncCollection = false; // the server offers the sync-collection REPORT
};

struct CardRef {
    QString href;
    QByteArray etag; // as the server gives it, quotes included
};

struct Card {
    QString href;
    QByteArray etag;
    QByteArray data; // the vCard, with CR LF line ends
};

// An answer's entry that was left out, and why (a whole sentence).
struct Skipped {
    QString href; // as the server wrote it
    QString message;
};

struct Changes {
    QList<CardRef> changed;
    QStringList removed;
    QByteArray token; // the token to ask with next time
    // The server sent only part of the changes: ask again with `token`.
    bool truncated = false;
    QList<Skipped> skipped;
};

struct Listing {
    QList<CardRef> cards;
    QList<Skipped> skipped;
};

struct Fetched {
    QList<Card> cards;
    QStringList missing; // asked for, but the server has no such card
    QList<Skipped> skipped;
};

class Client {
  public:
    explicit Client(Account account);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The user's address books: RFC 6764 (/.well-known/carddav), then the
    // current-user-principal, its addressbook-home-set, and that folder's
    // address books.
    DavResult<QList<AddressBook>> addressBooks();
    // A new address book in the home set, under a fresh name (extended MKCOL).
    DavResult<AddressBook> createAddressBook(const QString& displayName);

    // RFC 6578: what changed since `token` (empty: every card). A truncated
    // answer sets `truncated`; a token the server no longer knows gives
    // InvalidSyncToken, whether the server says so (valid-sync-token) or
    // fails on it while the book still answers.
    DavResult<Changes> changesSince(const QUrl& book, const QByteArray& token);
    // Every card's ETag (PROPFIND), for servers without sync-collection.
    DavResult<Listing> listCards(const QUrl& book);
    // The cards named (addressbook-multiget, in batches). A card larger than
    // maxCardBytes is skipped.
    DavResult<Fetched> fetchCards(const QUrl& book, const QStringList& hrefs);

    // Writes a card: over the card with ETag `ifMatch`, or, with an empty
    // `ifMatch`, only where there is none yet (If-None-Match: *). Gives the
    // new ETag, or an empty one when the server gave none (fetch it then).
    DavResult<QByteArray> putCard(const QUrl& book, const QString& href, const QByteArray& vcard,
                                  const QByteArray& ifMatch);
    // Removes a card; with `ifMatch`, only while it is unchanged.
    DavStatus deleteCard(const QUrl& book, const QString& href, const QByteArray& ifMatch);

    // Many writes or removals at once, each as putCard or deleteCard with its
    // own precondition and its own result (in the order given), with up to
    // `inFlight` requests on their way together: a server that takes tens of
    // milliseconds a card is not asked one card after another.
    struct Put {
        QString href;
        QByteArray vcard;
        QByteArray ifMatch;
    };
    QList<DavResult<QByteArray>> putCards(const QUrl& book, const QList<Put>& puts,
                                          int inFlight = 6);
    struct Delete {
        QString href;
        QByteArray ifMatch;
    };
    QList<DavStatus> deleteCards(const QUrl& book, const QList<Delete>& deletes, int inFlight = 6);

    // The address book's name of a server href or name; nothing when it lies
    // outside the book (another host or port, another folder, "..", a
    // sub-folder).
    static std::optional<QString> MemberName(const QUrl& book, const QString& href);

    struct Response;

  private:
    struct Request;
    struct Flight;
    DavResult<Response> send(Request request);
    QList<DavResult<Response>> sendAll(QList<Request> requests, int inFlight);
    void start(Flight& f, QEventLoop& loop);
    void conclude(Flight& f, QEventLoop& loop);
    std::optional<Request> putRequest(const QUrl& book, const Put& put, DavError* refused) const;
    DavResult<QByteArray> putResult(const QUrl& book, const QString& href,
                                    DavResult<Response> r) const;
    DavResult<QUrl> homeSet();
    bool answersForTheBook(const QUrl& book);
    QUrl memberUrl(const QUrl& book, const QString& name) const;

    Account account_;
    std::unique_ptr<QNetworkAccessManager> net_;
    std::optional<QUrl> homeSet_;
};

// Called with the count of answers received so far by any client of the
// process, as each answer arrives, before it is acted on. Tests stop the
// program there, as a kill would; nothing else sets it.
void SetAnswerHook(std::function<void(int answer)> hook);

} // namespace tw::dav
