// The CardDAV client against a scripted server: the answers and faults a real
// server does not give on request.
#include "ScriptServer.h"
#include "sync/CardDav.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

using namespace tw::dav;
using tw::test::HttpAnswer;
using tw::test::HttpRequest;
using tw::test::Multistatus;
using tw::test::ScriptServer;

namespace {

// Drives dav::Client against ScriptServer, whose callback builds each HTTP answer from the request
// it gets and which records every request, so a test can check both what the client returned and
// what it sent. The helpers make an Account for a scripted server, the book /anna/book/ on it, and
// multistatus bodies for sync reports. The tests cover hrefs outside the book, truncated reports,
// malformed and oversized bodies, per-card caps, timeouts, where the password may go, redirects,
// TLS trust, UID conflicts, tokens the server rejects and use from a worker thread. The password
// is a named constant so tests can search error messages for it.
const QString kPassword = QStringLiteral("s3cret-Pa55word");

// Every scripted test starts from this account. The 3000 ms timeout keeps a hung exchange from
// stalling a test for long, and tests that need other limits change their own copy.
Account AccountFor(const QUrl& server) {
    Account account;
    account.server = server;
    account.user = QStringLiteral("anna");
    account.password = kPassword;
    account.timeoutMs = 3000;
    return account;
}

// Resolving an absolute path replaces whatever path url() carries, so the book is always
// /anna/book/ on that server. The trailing slash marks it as a collection, and the hrefs in the
// tests below are accepted only when they lie directly under it.
QUrl BookOn(const ScriptServer& server) {
    return server.url().resolved(QUrl(QStringLiteral("/anna/book/")));
}

// Wraps response elements and a closing sync-token into a multistatus document, which Multistatus
// turns into the server's answer. The default token tok-2 is the one the href test expects back.
QByteArray SyncAnswer(const QByteArray& responses, const QByteArray& token = "tok-2") {
    return Multistatus("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">" + responses +
                       "<d:sync-token>" + token + "</d:sync-token></d:multistatus>");
}

// One d:response that reports a card at href as changed, with the given etag and a 200 propstat,
// as a sync-collection report lists it.
QByteArray Changed(const QByteArray& href, const QByteArray& etag = "\"e1\"") {
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>" + etag +
           "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

// Nine responses, and only good.vcf and sp%20ace.vcf lie directly in the book. The other
// collection, the other host, the dot-dot forms (plain and percent-encoded), the subfolder and the
// encoded slash are expected in skipped. The 404 for /anna/x.vcf is outside the book, so it is
// skipped too and not reported as removed: 2 changed, 7 skipped.
TEST(ScriptedDavTest, HrefsOutsideTheBookAreSkippedAndSaid) {
    ScriptServer server([](const HttpRequest&) {
        return SyncAnswer(Changed("/anna/book/good.vcf") + Changed("/anna/other/x.vcf") +
                          Changed("http://evil.example/anna/book/x.vcf") +
                          Changed("/anna/book/../x.vcf") + Changed("/anna/book/sub/x.vcf") +
                          Changed("/anna/book/%2E%2E") + Changed("/anna/book/a%2Fb.vcf") +
                          Changed("/anna/book/sp%20ace.vcf") +
                          "<d:response><d:href>/anna/x.vcf</d:href>"
                          "<d:status>HTTP/1.1 404 Not Found</d:status></d:response>");
    });
    Client client(AccountFor(server.url()));
    // An empty token asks for the whole book. Accepted hrefs come back relative to the book and
    // percent-decoded, so sp%20ace.vcf arrives as "sp ace.vcf".
    auto r = client.changesSince(BookOn(server), {});
    ASSERT_TRUE(r) << r.error().message.toStdString();
    ASSERT_EQ(r->changed.size(), 2);
    EXPECT_EQ(r->changed[0].href, QStringLiteral("good.vcf"));
    EXPECT_EQ(r->changed[0].etag, QByteArray("\"e1\""));
    EXPECT_EQ(r->changed[1].href, QStringLiteral("sp ace.vcf"));
    EXPECT_TRUE(r->removed.isEmpty());
    EXPECT_EQ(r->skipped.size(), 7);
    // Each skip message names its href, so the one that was dropped can be found.
    for (const Skipped& s : r->skipped) EXPECT_TRUE(s.message.contains(s.href));
    EXPECT_EQ(r->token, QByteArray("tok-2"));

    // And what a caller names outside the book is never asked for.
    for (const QString& href : {QStringLiteral("../x.vcf"), QStringLiteral("/anna/x.vcf"),
                                QStringLiteral("http://127.0.0.2/anna/book/x.vcf"),
                                QStringLiteral(".."), QStringLiteral("")}) {
        // The request count is taken before each put. If it is unchanged afterwards, the client
        // refused the href, the empty one included, before sending anything.
        const auto before = server.requests().size();
        auto put = client.putCard(BookOn(server), href, "BEGIN:VCARD\r\nEND:VCARD\r\n", {});
        ASSERT_FALSE(put) << href.toStdString();
        EXPECT_EQ(put.error().kind, DavError::Kind::Refused);
        EXPECT_EQ(server.requests().size(), before);
    }
}

// A 507 for the book's own href inside the report marks the list as cut short. The client sets
// truncated and hands back tok-part, so the caller can continue from where the server stopped.
TEST(ScriptedDavTest, ATruncatedSyncAnswerGivesItsTokenToGoOn) {
    ScriptServer server([](const HttpRequest&) {
        return SyncAnswer(Changed("/anna/book/a.vcf") +
                              "<d:response><d:href>/anna/book/</d:href>"
                              "<d:status>HTTP/1.1 507 Insufficient Storage</d:status></d:response>",
                          "tok-part");
    });
    Client client(AccountFor(server.url()));
    auto r = client.changesSince(BookOn(server), "tok-1");
    ASSERT_TRUE(r) << r.error().message.toStdString();
    EXPECT_TRUE(r->truncated);
    EXPECT_EQ(r->token, QByteArray("tok-part"));
    EXPECT_EQ(r->changed.size(), 1);
    // Exactly one request: the client does not follow a truncation itself, and going on is left to
    // the caller.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].body.contains("<d:sync-token>tok-1</d:sync-token>"));
    EXPECT_EQ(server.requests()[0].headers.value("depth"), QByteArray("0"));
}

// Each body fails in its own way: empty, not XML, cut off inside an element, the wrong root
// element, a DTD that declares nested entities, content after the root, and a NUL byte.
TEST(ScriptedDavTest, MalformedAnswersAreRefusedWithAMessage) {
    const QList<QByteArray> bodies = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a",
        "<?xml version=\"1.0\"?><html><body>Welcome</body></html>",
        QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b ") +
            "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><d:multistatus xmlns:d=\"DAV:\">&b;</d:multistatus>",
        "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"></d:multistatus><x/>",
        QByteArray("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">\0</d:multistatus>", 60),
    };
    for (const QByteArray& body : bodies) {
        // A fresh server for each body. The callback captures body by reference, which is valid
        // for this iteration only.
        ScriptServer server([&](const HttpRequest&) { return Multistatus(body); });
        Client client(AccountFor(server.url()));
        auto r = client.listCards(BookOn(server));
        ASSERT_FALSE(r) << body.toStdString();
        EXPECT_EQ(r.error().kind, DavError::Kind::BadAnswer) << body.toStdString();
        // The message ends with a full stop, so it reads as a sentence wherever it is shown.
        EXPECT_TRUE(r.error().message.endsWith(QLatin1Char('.')))
            << r.error().message.toStdString();
    }
}

// A 3 MB body against a 1 MB maxXmlBytes. Both ways of sending it must end in BadAnswer: with a
// declared length, and with the length known only when the connection closes.
TEST(ScriptedDavTest, AnswersBeyondTheCapAreNotRead) {
    const QByteArray huge = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">" +
                            QByteArray(3 * 1024 * 1024, ' ') + "</d:multistatus>";
    struct Case {
        const char* what;
        QByteArray answer;
    };
    const QList<Case> cases = {
        {"with its length", Multistatus(huge)},
        {"without a length, until the connection ends",
         "HTTP/1.1 207 Multi-Status\r\nConnection: close\r\n\r\n" + huge},
    };
    for (const Case& c : cases) {
        ScriptServer server([&](const HttpRequest&) { return c.answer; });
        Account account = AccountFor(server.url());
        // 1024 * 1024 bytes, which the message is expected to state as "1 MB".
        account.maxXmlBytes = 1024 * 1024;
        Client client(account);
        auto r = client.listCards(BookOn(server));
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind, DavError::Kind::BadAnswer) << c.what;
        EXPECT_TRUE(r.error().message.contains(QLatin1String("larger than 1 MB")))
            << r.error().message.toStdString();
    }
}

// The big card carries a 3000-byte NOTE against a 2000-byte maxCardBytes. It is dropped into
// skipped and not into missing, because the server did send it; the small card passes.
TEST(ScriptedDavTest, ACardBeyondItsCapStaysOnTheServer) {
    const QByteArray big = "BEGIN:VCARD\r\nNOTE:" + QByteArray(3000, 'x') + "\r\nEND:VCARD\r\n";
    ScriptServer server([&](const HttpRequest&) {
        auto card = [](const QByteArray& href, const QByteArray& data) {
            return "<d:response><d:href>" + href +
                   "</d:href><d:propstat><d:prop><d:getetag>\"e\"</d:getetag>"
                   "<c:address-data>" +
                   data +
                   "</c:address-data></d:prop><d:status>HTTP/1.1 200 "
                   "OK</d:status></d:propstat></d:response>";
        };
        return Multistatus("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
                           "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">" +
                           card("/anna/book/big.vcf", big) +
                           card("/anna/book/small.vcf", "BEGIN:VCARD\nFN:S\nEND:VCARD\n") +
                           "</d:multistatus>");
    });
    Account account = AccountFor(server.url());
    account.maxCardBytes = 2000;
    Client client(account);
    // Both cards are asked for by their names relative to the book.
    auto r =
        client.fetchCards(BookOn(server), {QStringLiteral("big.vcf"), QStringLiteral("small.vcf")});
    ASSERT_TRUE(r) << r.error().message.toStdString();
    ASSERT_EQ(r->cards.size(), 1);
    EXPECT_EQ(r->cards[0].href, QStringLiteral("small.vcf"));
    // The small card was sent with bare \n line ends and is expected back with \r\n.
    EXPECT_EQ(r->cards[0].data, QByteArray("BEGIN:VCARD\r\nFN:S\r\nEND:VCARD\r\n"));
    ASSERT_EQ(r->skipped.size(), 1);
    EXPECT_TRUE(r->skipped[0].message.contains(QLatin1String("big.vcf")));
    EXPECT_TRUE(r->missing.isEmpty());
}

TEST(ScriptedDavTest, AServerThatStopsAnsweringTimesOut) {
    // Returning nullopt leaves the request unanswered, so only the 500 ms timeout ends the wait.
    ScriptServer server([](const HttpRequest&) { return std::nullopt; });
    Account account = AccountFor(server.url());
    account.timeoutMs = 500;
    Client client(account);
    auto r = client.listCards(BookOn(server));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::Timeout);
    // One request: a timeout is not retried.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(ScriptedDavTest, ThePasswordGoesOnlyOverHttpsOrToThisComputer) {
    for (const QString& address :
         {QStringLiteral("http://dav.example.invalid/"), QStringLiteral("http://192.0.2.1/dav/")}) {
        Client client(AccountFor(QUrl(address)));
        auto r = client.addressBooks();
        ASSERT_FALSE(r) << address.toStdString();
        EXPECT_EQ(r.error().kind, DavError::Kind::Refused) << r.error().message.toStdString();
        EXPECT_FALSE(r.error().message.contains(kPassword));
        EXPECT_TRUE(r.error().message.contains(QLatin1String("https://")));
    }
    // To this computer it goes, as Basic authentication.
    ScriptServer server([](const HttpRequest&) { return HttpAnswer(401, "no"); });
    // The scripted server's address with localhost as its host name: plain http is allowed there.
    Client client(AccountFor(server.url(QStringLiteral("localhost"))));
    auto r = client.listCards(server.url(QStringLiteral("localhost")).resolved(QUrl("/b/")));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::Auth);
    // A 401 becomes Kind::Auth with a fixed message that includes no credentials.
    EXPECT_EQ(r.error().message, QStringLiteral("The server refused the user name or password."));
    ASSERT_EQ(server.requests().size(), 1);
    // Basic authentication sends base64 of "user:password": here "anna:" followed by the password.
    EXPECT_EQ(server.requests()[0].headers.value("authorization"),
              "Basic " + QByteArray("anna:" + kPassword.toUtf8()).toBase64());
}

TEST(ScriptedDavTest, RedirectsAreBoundedAndKeepThePasswordHome) {
    // Another host (even this computer by another name) gets no password.
    ScriptServer other([](const HttpRequest&) { return HttpAnswer(401, "who?"); });
    // The book answers with a 307 to the other server, named as localhost.
    ScriptServer server([&](const HttpRequest&) {
        return HttpAnswer(
            307, {},
            {{"Location",
              other.url(QStringLiteral("localhost")).resolved(QUrl("/elsewhere/")).toEncoded()}});
    });
    Client client(AccountFor(server.url()));
    auto r = client.listCards(BookOn(server));
    ASSERT_FALSE(r);
    // The other server sees no credentials and answers 401, which comes back to the caller as
    // Auth.
    EXPECT_EQ(r.error().kind, DavError::Kind::Auth);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].headers.contains("authorization"));
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests()[0].headers.contains("authorization"));
    // A 307 keeps the method, so the redirected request is still PROPFIND.
    EXPECT_EQ(other.requests()[0].method, QByteArray("PROPFIND"));

    // A server that sends every request on is followed five times, not forever.
    ScriptServer loop([&](const HttpRequest& request) {
        // Each answer points to the request's own path plus "x/", so the path never repeats and
        // only a count can stop the client.
        return HttpAnswer(301, {}, {{"Location", request.path + "x/"}});
    });
    Client looping(AccountFor(loop.url()));
    auto l = looping.listCards(BookOn(loop));
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error().kind, DavError::Kind::Refused);
    // Six requests: the first one and five followed redirects. The sixth redirect is refused.
    EXPECT_EQ(loop.requests().size(), 6);
}

// Each TLS test gets a new self-signed certificate and key. The ASSERT in SetUp stops the test
// when openssl cannot make them.
class TlsDavTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto made = tw::test::MakeSelfSigned();
        ASSERT_TRUE(made) << "openssl could not make a certificate";
        cert = *made;
    }
    tw::test::SelfSigned cert;
};

TEST_F(TlsDavTest, AnUntrustedCertificateIsRefused) {
    // With a certificate and key, the scripted server speaks TLS.
    ScriptServer server([](const HttpRequest&) { return SyncAnswer({}); }, cert.cert, cert.key);
    Client client(AccountFor(server.url()));
    auto r = client.changesSince(BookOn(server), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::Tls) << r.error().message.toStdString();
    EXPECT_TRUE(r.error().message.contains(QLatin1String("certificate")));
    // Nothing is recorded because the handshake fails before any HTTP request is sent.
    EXPECT_TRUE(server.requests().isEmpty());

    // Trusted, the same server answers.
    Account trusting = AccountFor(server.url());
    // Adding the self-signed certificate as an extra CA makes the same server acceptable.
    trusting.extraCaCertificates = {cert.cert};
    Client trusted(trusting);
    auto ok = trusted.changesSince(BookOn(server), {});
    ASSERT_TRUE(ok) << ok.error().message.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    // Over trusted https the password is sent.
    EXPECT_TRUE(server.requests()[0].headers.contains("authorization"));
}

TEST_F(TlsDavTest, NoRedirectFromHttpsToHttp) {
    ScriptServer plain([](const HttpRequest&) { return SyncAnswer({}); });
    ScriptServer server(
        [&](const HttpRequest&) {
            // The https book redirects to a plain-http book. The client would talk to that server
            // directly over http, as the other tests do.
            return HttpAnswer(301, {}, {{"Location", BookOn(plain).toEncoded()}});
        },
        cert.cert, cert.key);
    Account account = AccountFor(server.url());
    account.extraCaCertificates = {cert.cert};
    Client client(account);
    auto r = client.changesSince(BookOn(server), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::Refused);
    // The plain server gets no request at all: the downgrade is refused before the redirect is
    // followed.
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST(ScriptedDavTest, AUidConflictNamesTheCardThatHasTheUid) {
    ScriptServer server([](const HttpRequest&) {
        // A 409 whose body carries the CardDAV no-uid-conflict precondition, naming the card that
        // already holds the UID.
        return HttpAnswer(409,
                          "<?xml version=\"1.0\"?><d:error xmlns:d=\"DAV:\" "
                          "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><c:no-uid-conflict>"
                          "<d:href>/anna/book/first.vcf</d:href></c:no-uid-conflict></d:error>");
    });
    Client client(AccountFor(server.url()));
    auto r = client.putCard(BookOn(server), QStringLiteral("second.vcf"),
                            "BEGIN:VCARD\r\nUID:u\r\nEND:VCARD\r\n", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::UidConflict);
    // The server's absolute href /anna/book/first.vcf comes back relative to the book.
    EXPECT_EQ(r.error().existingHref, QStringLiteral("first.vcf"));
    ASSERT_EQ(server.requests().size(), 1);
    // With no etag given, putCard sends If-None-Match: *, so the request can only create a card
    // and never replace one.
    EXPECT_EQ(server.requests()[0].headers.value("if-none-match"), QByteArray("*"));
    EXPECT_EQ(server.requests()[0].path, QByteArray("/anna/book/second.vcf"));
}

// A token the server cannot use: said with the valid-sync-token precondition
// (RFC 6578), or, as Xandikos does, with a 500 while the book itself still
// answers. A 500 with no token, or from a server that fails on everything,
// stays the server's failure: no full listing for a server in trouble.
TEST(ScriptedDavTest, ATokenTheServerCannotUseAsksForEverythingOnce) {
    // One way for a REPORT to fail, paired with how a PROPFIND of the book then answers, and the
    // kind the client must report.
    struct Case {
        const char* what;
        QByteArray token;
        int reportStatus;
        QByteArray reportBody;
        int propfindStatus;
        DavError::Kind expected;
    };
    const QByteArray precondition = "<?xml version=\"1.0\"?><d:error xmlns:d=\"DAV:\">"
                                    "<d:valid-sync-token/></d:error>";
    const QByteArray bookAnswers = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"
                                   "<d:response><d:href>/anna/book/</d:href><d:propstat><d:prop>"
                                   "<d:sync-token>tok-9</d:sync-token></d:prop><d:status>HTTP/1.1 "
                                   "200 OK</d:status></d:propstat></d:response></d:multistatus>";
    // Only a REPORT failure that points at the token becomes InvalidSyncToken: the precondition
    // body with 403 or 409, or a 500 while the book itself answers with 207. A 500 with no token
    // to blame, a 500 on the book too, or a 403 without the precondition stays Http.
    const Case cases[] = {
        {"precondition 403", "tok-1", 403, precondition, 207, DavError::Kind::InvalidSyncToken},
        {"precondition 409", "tok-1", 409, precondition, 207, DavError::Kind::InvalidSyncToken},
        {"500, the book answers", "tok-1", 500, "Server got itself in trouble", 207,
         DavError::Kind::InvalidSyncToken},
        {"500, the book fails too", "tok-1", 500, "", 500, DavError::Kind::Http},
        {"500 to the first listing", "", 500, "", 207, DavError::Kind::Http},
        {"403 without the precondition", "tok-1", 403, "", 207, DavError::Kind::Http},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptServer server([&](const HttpRequest& request) {
            // The REPORT gets the scripted failure, and any other request (the PROPFIND of the
            // book) gets either the book's multistatus or the probe status.
            if (request.method == "REPORT") return HttpAnswer(c.reportStatus, c.reportBody);
            return c.propfindStatus == 207 ? Multistatus(bookAnswers)
                                           : HttpAnswer(c.propfindStatus, "");
        });
        Client client(AccountFor(server.url()));
        auto r = client.changesSince(BookOn(server), c.token);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.expected) << r.error().message.toStdString();
        // httpStatus is always the REPORT's own status, even when the PROPFIND decided the kind.
        EXPECT_EQ(r.error().httpStatus, c.reportStatus);
        // At most the REPORT and one PROPFIND. The full listing that follows an invalid token is
        // left to the caller.
        EXPECT_LE(server.requests().size(), 2);
    }
}

// The client blocks in the thread that calls it: a worker thread here, while
// the server answers in the main thread's loop.
TEST(ScriptedDavTest, WorksInAWorkerThread) {
    ScriptServer server([](const HttpRequest&) { return SyncAnswer(Changed("/anna/book/a.vcf")); });
    const QUrl start = server.url();
    const QUrl book = BookOn(server);
    // The worker fills result, and the main thread reads it only after wait(), which orders the
    // write before the read.
    std::optional<DavResult<Changes>> result;
    QThread* worker = QThread::create([&] {
        Client client(AccountFor(start));
        result.emplace(client.changesSince(book, {}));
    });
    QEventLoop loop;
    // While the worker blocks inside the client, loop.exec() keeps the main thread serving the
    // scripted server, and the worker's finished signal ends the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // wait() makes sure the thread has fully ended before it is deleted.
    worker->wait();
    delete worker;
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->changed.size(), 1);
}

} // namespace
