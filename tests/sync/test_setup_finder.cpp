// --sync-setup's search for the address book, against the real server:
// a book is found by its name or by the last segment of its path, and made
// only when none matches, so that setting up twice links the same book.
#include "app/SyncSetup.h"
#include "sync/CardDav.h"
#include "sync/RequireDav.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

TEST(SetupFinder, FindsABookByNameOrPathAndMakesOneOnlyWhenNoneMatches) {
    REQUIRE_DAV();
    const tw::FindAddressBook find = tw::DavAddressBookFinder();
    const QString name = QStringLiteral("Desk %1").arg(QUuid::createUuid().toString(QUuid::Id128));
    tw::SetupRequest request{qEnvironmentVariable("TW_DAV_URL"),
                             qEnvironmentVariable("TW_DAV_USER"),
                             qEnvironmentVariable("TW_DAV_PASSWORD"), name};

    const auto made = find(request);
    ASSERT_TRUE(made) << made.error().reason.toStdString();
    EXPECT_TRUE(made->created);
    EXPECT_EQ(made->displayName, name);

    const auto again = find(request);
    ASSERT_TRUE(again) << again.error().reason.toStdString();
    EXPECT_FALSE(again->created);
    EXPECT_EQ(again->url, made->url);

    request.collection = QUrl(made->url).path().section(QLatin1Char('/'), -2, -2);
    const auto bySegment = find(request);
    ASSERT_TRUE(bySegment) << bySegment.error().reason.toStdString();
    EXPECT_FALSE(bySegment->created);
    EXPECT_EQ(bySegment->url, made->url);
}

TEST(SetupFinder, AWrongPasswordIsRefusedAndNotShown) {
    REQUIRE_DAV_AUTH();
    const tw::FindAddressBook find = tw::DavAddressBookFinder();
    tw::SetupRequest request{qEnvironmentVariable("TW_DAV_URL"),
                             qEnvironmentVariable("TW_DAV_USER"),
                             qEnvironmentVariable("TW_DAV_PASSWORD") + QStringLiteral("x"),
                             QStringLiteral("Tarnwick Contacts")};
    const auto refused = find(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason, "The server refused the user name or password.");
    EXPECT_FALSE(refused.error().reason.contains(request.password));
}

} // namespace
