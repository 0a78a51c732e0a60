// The CardDAV client against a real server: Radicale, started by
// scripts/radicale.sh, or Xandikos, by scripts/xandikos.sh (TW_DAV_URL,
// TW_DAV_USER, TW_DAV_PASSWORD). Each test works in an address book of its own.
#include "sync/CardDav.h"
#include "sync/RequireDav.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace tw::dav;

namespace {

// The account comes from the environment the server script sets, with a 20 second timeout per
// request.
Account ServerAccount() {
    Account account;
    account.server = QUrl(qEnvironmentVariable("TW_DAV_URL"));
    account.user = qEnvironmentVariable("TW_DAV_USER");
    account.password = qEnvironmentVariable("TW_DAV_PASSWORD");
    account.timeoutMs = 20000;
    return account;
}

// The card is vCard 4.0 with CRLF line ends. The uid and name go in as given, without escaping.
QByteArray CardOf(const QString& uid, const QString& name) {
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:%1\r\nFN:%2\r\nEND:VCARD\r\n")
        .arg(uid, name)
        .toUtf8();
}

// Each test creates a fresh address book named with a new UUID, so no test sees another's cards.
class DavServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // If no server is configured, GTEST_SKIP here skips the test, or FAIL fails it where a
        // server is required.
        REQUIRE_DAV();
        client = std::make_unique<Client>(ServerAccount());
        name = QStringLiteral("Test %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        auto made = client->createAddressBook(name);
        // A fatal failure in SetUp stops gtest from running the test body.
        ASSERT_TRUE(made) << made.error().message.toStdString();
        book = made->url;
    }

    // A new card in the book; its ETag.
    QByteArray put(const QString& href, const QString& uid, const QString& fn) {
        // An empty ETag asks to create a new card. On failure, the test records a nonfatal failure
        // and the ETag comes back empty.
        auto r = client->putCard(book, href, CardOf(uid, fn), {});
        EXPECT_TRUE(r) << (r ? "" : r.error().message.toStdString());
        return r ? *r : QByteArray();
    }

    std::unique_ptr<Client> client;
    QString name;
    QUrl book;
};

TEST_F(DavServerTest, FindsTheBookItMade) {
    auto books = client->addressBooks();
    ASSERT_TRUE(books) << books.error().message.toStdString();
    const auto it = std::find_if(books->begin(), books->end(),
                                 [&](const AddressBook& b) { return b.url == book; });
    ASSERT_NE(it, books->end());
    EXPECT_EQ(it->displayName, name);
    EXPECT_TRUE(it->syncCollection);
    EXPECT_TRUE(book.path().endsWith(QLatin1Char('/')));
}

TEST_F(DavServerTest, CardsGoAndComeBackWithTheirChanges) {
    const QByteArray etagA = put(QStringLiteral("a.vcf"), QStringLiteral("uid-a"), "Anna");
    // The space in "b c.vcf" checks that hrefs are escaped on the way out and decoded on the way
    // back.
    const QByteArray etagB = put(QStringLiteral("b c.vcf"), QStringLiteral("uid-b"), "Bert");
    ASSERT_FALSE(etagA.isEmpty());

    auto listed = client->listCards(book);
    ASSERT_TRUE(listed) << listed.error().message.toStdString();
    ASSERT_EQ(listed->cards.size(), 2);
    EXPECT_TRUE(listed->skipped.isEmpty());

    // A card that does not exist is reported in missing rather than failing the whole fetch.
    auto fetched = client->fetchCards(
        book, {QStringLiteral("a.vcf"), QStringLiteral("b c.vcf"), QStringLiteral("none.vcf")});
    ASSERT_TRUE(fetched) << fetched.error().message.toStdString();
    ASSERT_EQ(fetched->cards.size(), 2);
    EXPECT_EQ(fetched->missing, QStringList{QStringLiteral("none.vcf")});
    for (const Card& card : fetched->cards) {
        const bool isA = card.href == QLatin1String("a.vcf");
        EXPECT_EQ(card.etag, isA ? etagA : etagB);
        EXPECT_TRUE(card.data.contains(isA ? "UID:uid-a\r\n" : "UID:uid-b\r\n"))
            << card.data.data();
        // Checks that line ends are not doubled, since "\r\r" would mean a CR was added to a CRLF.
        EXPECT_FALSE(card.data.contains("\r\r"));
    }

    // An empty token asks for every card; the answer carries the token for the next call.
    auto first = client->changesSince(book, {});
    ASSERT_TRUE(first) << first.error().message.toStdString();
    EXPECT_EQ(first->changed.size(), 2);
    EXPECT_TRUE(first->removed.isEmpty());
    EXPECT_FALSE(first->truncated);
    ASSERT_FALSE(first->token.isEmpty());

    auto none = client->changesSince(book, first->token);
    ASSERT_TRUE(none) << none.error().message.toStdString();
    EXPECT_TRUE(none->changed.isEmpty());
    EXPECT_TRUE(none->removed.isEmpty());

    // A new card, a change and a removal.
    put(QStringLiteral("d.vcf"), QStringLiteral("uid-d"), "Dora");
    // Passing etagA makes the write conditional on the card being unchanged; the new ETag must
    // differ.
    auto changedA =
        client->putCard(book, QStringLiteral("a.vcf"), CardOf("uid-a", "Anna B."), etagA);
    ASSERT_TRUE(changedA) << changedA.error().message.toStdString();
    EXPECT_NE(*changedA, etagA);
    auto gone = client->deleteCard(book, QStringLiteral("b c.vcf"), etagB);
    ASSERT_TRUE(gone) << gone.error().message.toStdString();

    // From the first token, a.vcf is changed, d.vcf is new, and "b c.vcf" is removed. The names
    // are sorted because the server's order is not fixed.
    auto next = client->changesSince(book, first->token);
    ASSERT_TRUE(next) << next.error().message.toStdString();
    QStringList changed;
    for (const CardRef& ref : next->changed) changed << ref.href;
    changed.sort();
    EXPECT_EQ(changed, (QStringList{QStringLiteral("a.vcf"), QStringLiteral("d.vcf")}));
    EXPECT_EQ(next->removed, QStringList{QStringLiteral("b c.vcf")});
    EXPECT_NE(next->token, first->token);
}

TEST_F(DavServerTest, StaleOrMissingETagsNeverOverwrite) {
    const QByteArray etag = put(QStringLiteral("a.vcf"), QStringLiteral("uid-a"), "Anna");
    auto changed = client->putCard(book, QStringLiteral("a.vcf"), CardOf("uid-a", "Anna 2"), etag);
    ASSERT_TRUE(changed);

    // Each case must be refused as PreconditionFailed, leaving the card unchanged.
    struct Case {
        const char* what;
        std::function<DavError::Kind()> run;
    };
    const QList<Case> cases = {
        {"put over a stale ETag",
         [&] {
             auto r = client->putCard(book, "a.vcf", CardOf("uid-a", "Stale"), etag);
             // A success is turned into Kind::Http, a kind other than PreconditionFailed, so a
             // write that should have been refused fails the check.
             return r ? DavError::Kind::Http : r.error().kind;
         }},
        {"put of a new card where one is",
         [&] {
             auto r = client->putCard(book, "a.vcf", CardOf("uid-a", "New"), {});
             return r ? DavError::Kind::Http : r.error().kind;
         }},
        {"delete with a stale ETag",
         [&] {
             auto r = client->deleteCard(book, "a.vcf", etag);
             return r ? DavError::Kind::Http : r.error().kind;
         }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), DavError::Kind::PreconditionFailed) << c.what;

    // After the three refusals, the card still holds "Anna 2" and the ETag from the last accepted
    // write.
    auto fetched = client->fetchCards(book, {QStringLiteral("a.vcf")});
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->cards.size(), 1);
    EXPECT_TRUE(fetched->cards[0].data.contains("FN:Anna 2"));
    EXPECT_EQ(fetched->cards[0].etag, *changed);

    // Deleting a card that is not there, with no ETag, gives NotFound.
    auto missing = client->deleteCard(book, QStringLiteral("none.vcf"), {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, DavError::Kind::NotFound);
}

TEST_F(DavServerTest, AnUnknownSyncTokenAsksForEverything) {
    auto r = client->changesSince(book, "http://radicale.org/ns/sync/0000");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::InvalidSyncToken);
}

TEST_F(DavServerTest, ASecondCardWithTheSameUidIsAConflict) {
    // Skipped on servers that do not check UID uniqueness, since they never report this conflict.
    REQUIRE_DAV_UID_CHECK();
    put(QStringLiteral("a.vcf"), QStringLiteral("uid-same"), "Anna");
    auto r = client->putCard(book, QStringLiteral("other.vcf"), CardOf("uid-same", "Other"), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::UidConflict) << r.error().message.toStdString();
}

TEST_F(DavServerTest, AWrongPasswordIsSaidOnceAndNotShown) {
    REQUIRE_DAV_AUTH();
    Account account = ServerAccount();
    // The random suffix makes sure the password never matches the real one.
    account.password = QStringLiteral("not-the-password-%1").arg(QUuid::createUuid().toString());
    Client wrong(account);
    auto r = wrong.addressBooks();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DavError::Kind::Auth);
    EXPECT_EQ(r.error().message, QStringLiteral("The server refused the user name or password."));
    // The second refusal must not repeat the password in its message.
    auto list = wrong.listCards(book);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().kind, DavError::Kind::Auth);
    EXPECT_FALSE(list.error().message.contains(account.password));
}

TEST_F(DavServerTest, ManyCardsComeInBatches) {
    QStringList hrefs;
    // All 150 hrefs go to fetchCards in one call; every card must come back and none be missing.
    for (int i = 0; i < 150; ++i) {
        const QString href = QStringLiteral("c%1.vcf").arg(i);
        put(href, QStringLiteral("uid-%1").arg(i), QStringLiteral("Card %1").arg(i));
        hrefs << href;
    }
    auto fetched = client->fetchCards(book, hrefs);
    ASSERT_TRUE(fetched) << fetched.error().message.toStdString();
    EXPECT_EQ(fetched->cards.size(), 150);
    EXPECT_TRUE(fetched->missing.isEmpty());
}

TEST_F(DavServerTest, ManyWritesAndRemovalsAtOnceEachWithItsOwnPrecondition) {
    const QByteArray etagA = put(QStringLiteral("a.vcf"), QStringLiteral("uid-a"), "Anna");
    QList<Client::Put> puts;
    for (int i = 0; i < 10; ++i)
        puts.push_back({QStringLiteral("n%1.vcf").arg(i),
                        CardOf(QStringLiteral("uid-n%1").arg(i), QStringLiteral("N %1").arg(i)),
                        {}});
    // Over a card that is there: with its ETag, with one it never had, and as
    // new. (Not two writes with the same ETag: which of them lands first is
    // the server's choice.)
    puts.push_back({QStringLiteral("a.vcf"), CardOf(QStringLiteral("uid-a"), "Anna 2"), etagA});
    puts.push_back({QStringLiteral("a.vcf"), CardOf(QStringLiteral("uid-a"), "Anna 3"),
                    QByteArray("\"not-its-etag\"")});
    puts.push_back({QStringLiteral("a.vcf"), CardOf(QStringLiteral("uid-a"), "Anna 4"), {}});
    puts.push_back({QStringLiteral("../x.vcf"), CardOf(QStringLiteral("uid-x"), "X"), {}});
    // The results come back in the order of puts, as the index checks below rely on.
    const auto results = client->putCards(book, puts, 4);
    ASSERT_EQ(results.size(), puts.size());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(results[i]) << i;
    // Index 10 carries a.vcf's current ETag and succeeds. Index 11 carries an ETag the card never
    // had, and index 12 writes it as new; both fail as PreconditionFailed. Index 13's href leaves
    // the book and gives Refused.
    EXPECT_TRUE(results[10]);
    ASSERT_FALSE(results[11]);
    EXPECT_EQ(results[11].error().kind, DavError::Kind::PreconditionFailed);
    ASSERT_FALSE(results[12]);
    EXPECT_EQ(results[12].error().kind, DavError::Kind::PreconditionFailed);
    ASSERT_FALSE(results[13]);
    EXPECT_EQ(results[13].error().kind, DavError::Kind::Refused);

    QList<Client::Delete> deletes;
    // Each new card is deleted with the ETag its own put returned.
    for (int i = 0; i < 10; ++i) deletes.push_back({QStringLiteral("n%1.vcf").arg(i), *results[i]});
    // etagA is stale here because results[10] already replaced a.vcf.
    deletes.push_back({QStringLiteral("a.vcf"), etagA}); // stale
    const auto removed = client->deleteCards(book, deletes, 4);
    ASSERT_EQ(removed.size(), deletes.size());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(removed[i]) << i;
    ASSERT_FALSE(removed[10]);
    EXPECT_EQ(removed[10].error().kind, DavError::Kind::PreconditionFailed);
    auto listed = client->listCards(book);
    ASSERT_TRUE(listed);
    // Only a.vcf remains: all ten new cards are gone and the stale delete was refused.
    ASSERT_EQ(listed->cards.size(), 1);
    EXPECT_EQ(listed->cards[0].href, QStringLiteral("a.vcf"));
}

} // namespace
