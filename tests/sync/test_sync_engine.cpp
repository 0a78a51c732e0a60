// Two desks syncing through one address book on a real server: two data
// folders in temporary folders, each synced with SyncDataFolder against
// Radicale or Xandikos (scripts/radicale.sh, scripts/xandikos.sh: TW_DAV_URL,
// TW_DAV_USER, TW_DAV_PASSWORD).
// Each test has an address book of its own.
#include "rules/CardSync.h"
#include "rules/ContactMerge.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/ExchangeFiles.h"
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"
#include "storage/SyncState.h"
#include "support/Fixtures.h"
#include "sync/RequireDav.h"
#include "sync/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>

using namespace tw;

namespace {

// Runs the sync engine end to end against a real server. Each SyncTest makes a fresh address book
// on the server named by TW_DAV_*, keeps two Desk data folders, calls SyncDataFolder on one desk
// and then the other, and checks the report counts, each desk's slots and the cards on the server.
// Desk writes and reads contacts by group and slot through the storage layer, while cards() and
// cardNames() read the book back with a separate dav::Client. Later tests break runs on purpose
// and then check that the next sync loses and duplicates nothing: a token the server never issued,
// an unreadable notes file, a held SyncLock, a driver process killed at its Nth answer, and a
// Radicale stopped mid-sync and started again on the same storage.
std::string Str(const QStringList& l) {
    return l.join(QLatin1Char('\n')).toStdString();
}

// Starts from a blank contact and sets only the name and number. The notes are kept as separate
// bytes beside the record.
ContactVersion Contact(const QString& name, const QString& number = {},
                       const QByteArray& notes = {}) {
    ContactVersion v{BlankContact(), notes};
    v.record.Name = MakeField(name);
    v.record.Number = MakeField(number);
    return v;
}

// The address and credentials every helper connects with. It is a plain struct so the
// stopped-server test can swap in its own Radicale.
struct Server {
    QUrl url;
    QString user;
    QString password;
};

Server EnvServer() {
    return {QUrl(qEnvironmentVariable("TW_DAV_URL")), qEnvironmentVariable("TW_DAV_USER"),
            qEnvironmentVariable("TW_DAV_PASSWORD")};
}

dav::Account AccountOf(const Server& s) {
    dav::Account a;
    a.server = s.url;
    a.user = s.user;
    a.password = s.password;
    // Real servers get 20 s, much longer than the scripted tests' 3 s.
    a.timeoutMs = 20000;
    return a;
}

// One desk: a data folder of its own.
struct Desk {
    // The temporary folder is removed together with the Desk. folder() adds the trailing slash
    // that the storage calls here are given.
    QTemporaryDir dir;
    QString folder() const { return dir.path() + QLatin1Char('/'); }

    void put(int group, int slot, const ContactVersion& v) const {
        // An ASSERT inside a void helper only returns from put. The test itself goes on, with the
        // failure recorded.
        const Status s = SaveContactWithNotes(folder(), group, slot, v.record, &v.notes, QString());
        ASSERT_TRUE(s) << s.error().reason.toStdString();
    }
    // Writing a blank contact into a slot is how these tests trash a contact.
    void empty(int group, int slot) const { put(group, slot, {BlankContact(), {}}); }
    ContactVersion at(int group, int slot) const {
        // Notes are read only for filled slots, with a cap of 1 << 20 bytes (1 MiB).
        ContactVersion v{ReadGroupRecordOrExit(folder(), group, slot), {}};
        if (!IsEmptyContact(v.record))
            v.notes = ReadStoredNotesOrExit(NotesFilePath(folder(), group, slot), 1 << 20).bytes;
        return v;
    }
    QString name(int group, int slot) const { return FieldText(at(group, slot).record.Name); }
    // Every filled slot's name, "g/s name", in slot order.
    QStringList names() const {
        // Groups and slots are numbered from 1 in the output, so group 0, slot 0 holding Anna
        // reads "1/1 Anna".
        QStringList out;
        for (int g = 0; g < kGroupCount; ++g) {
            const auto records = ReadGroupRecordsOrExit(folder(), g);
            for (int s = 0; s < kSlotsPerGroup; ++s)
                if (!IsEmptyContact(records[size_t(s)]))
                    out << QStringLiteral("%1/%2 %3")
                               .arg(g + 1)
                               .arg(s + 1)
                               .arg(FieldText(records[size_t(s)].Name));
        }
        return out;
    }
};

// Drops the "g/s " prefix and sorts, so two lists compare by names alone whatever the slots: "2/4
// Anna" becomes "Anna".
QStringList NamesOnly(const QStringList& placed) {
    QStringList out;
    for (const QString& p : placed) out << p.section(QLatin1Char(' '), 1);
    out.sort();
    return out;
}

class SyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DAV();
        server = EnvServer();
        // Each test gets a book of its own before its body runs.
        makeBook();
    }

    void makeBook() {
        dav::Client client(AccountOf(server));
        // A UUID in the name keeps tests and reruns from ever sharing a book.
        const QString name =
            QStringLiteral("Sync %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        auto made = client.createAddressBook(name);
        ASSERT_TRUE(made) << made.error().message.toStdString();
        settings.serverUrl = server.url.toString();
        settings.userName = server.user;
        settings.bookUrl = made->url.toString();
        settings.bookName = name;
        // Group numbers in the settings count from 1, so 100 is group index 99, where a card made
        // elsewhere arrives (see a.name(99, 0) below).
        settings.incomingGroup = 100;
        settings.enabled = true;
    }

    SyncReport sync(const Desk& desk, bool expectOk = true) {
        // Tests that expect a failure pass expectOk false, so that failure is not also reported as
        // an error here.
        SyncReport r = SyncDataFolder(desk.folder(), settings, server.password);
        if (expectOk) {
            EXPECT_TRUE(r.ok()) << r.failureMessage.toStdString() << "\n" << Str(r.problems);
        }
        return r;
    }

    // The cards of the book.
    QList<dav::Card> cards() {
        // Lists the book, then fetches every listed href. On either failure the EXPECT is recorded
        // and an empty list is returned.
        dav::Client client(AccountOf(server));
        auto listed = client.listCards(QUrl(settings.bookUrl));
        EXPECT_TRUE(listed);
        if (!listed) return {};
        QStringList hrefs;
        for (const dav::CardRef& c : listed->cards) hrefs << c.href;
        auto got = client.fetchCards(QUrl(settings.bookUrl), hrefs);
        EXPECT_TRUE(got);
        return got ? got->cards : QList<dav::Card>{};
    }
    // The FN of every card, sorted.
    QStringList cardNames() {
        QStringList out;
        // Names come from each card's FN as ReadServerCard parses it, sorted so the order on the
        // server does not matter.
        for (const dav::Card& c : cards()) out << ReadServerCard(c.data).contact.name;
        out.sort();
        return out;
    }

    TestPlatform platform;
    Server server;
    SyncSettings settings;
    Desk a, b;
};

TEST_F(SyncTest, WhatOneDeskMakesEditsAndTrashesTheOtherSees) {
    a.put(0, 0, Contact("Anna", "111", "likes tea"));
    a.put(0, 1, Contact("Bert", "222"));
    // Two new contacts are sent, and b receives both. b's copies then match a's, notes included.
    SyncReport ra = sync(a);
    EXPECT_EQ(ra.sent, 2);
    SyncReport rb = sync(b);
    EXPECT_EQ(rb.received, 2);
    EXPECT_EQ(b.at(0, 0), a.at(0, 0));
    EXPECT_EQ(b.at(0, 1), a.at(0, 1));

    // Edited on b, seen on a; the same card on the server.
    ContactVersion bert = b.at(0, 1);
    bert.record.Number = MakeField(QStringLiteral("333"));
    b.put(0, 1, bert);
    EXPECT_EQ(sync(b).sent, 1);
    EXPECT_EQ(sync(a).received, 1);
    EXPECT_EQ(a.at(0, 1), bert);
    // Still two cards: the edit replaced Bert's card and added none.
    EXPECT_EQ(cards().size(), 2);

    // Trashed on a, gone from b and the server.
    a.empty(0, 0);
    EXPECT_EQ(sync(a).removed, 1);
    EXPECT_EQ(sync(b).removed, 1);
    EXPECT_TRUE(IsEmptyContact(b.at(0, 0).record));
    EXPECT_EQ(cardNames(), QStringList{QStringLiteral("Bert")});

    // Nothing changed: nothing done.
    const SyncReport idle = sync(a);
    // A second sync with nothing new sends, receives and removes nothing.
    EXPECT_EQ(idle.sent + idle.received + idle.removed, 0);
    EXPECT_EQ(idle.summary(), QStringLiteral("Synced: nothing changed"));
}

// The server no longer knows the last sync's token (its storage restored,
// another server behind the same address): one full comparison, then on as
// before; nothing sent twice, nothing lost.
TEST_F(SyncTest, ATokenTheServerNoLongerKnowsComparesEverythingOnce) {
    a.put(0, 0, Contact("Anna", "111"));
    a.put(0, 1, Contact("Bert", "222"));
    sync(a);
    sync(b);
    ContactVersion bert = b.at(0, 1);
    bert.record.Number = MakeField(QStringLiteral("333"));
    b.put(0, 1, bert);
    sync(b);

    auto state = ReadSyncState(a.folder());
    ASSERT_TRUE(state) << state.error().reason.toStdString();
    SyncState unknown = *state;
    // A 40-character token the server never issued stands in for one it has forgotten.
    unknown.syncToken = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    ASSERT_TRUE(WriteSyncState(a.folder(), unknown));

    const SyncReport r = sync(a);
    // Only Bert's edit from b is received, and nothing is sent: the full comparison finds Anna and
    // Bert already on the server.
    EXPECT_EQ(r.received, 1);
    EXPECT_EQ(r.sent, 0);
    EXPECT_EQ(a.at(0, 1), bert);
    EXPECT_EQ(cardNames(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert")}));
    auto after = ReadSyncState(a.folder());
    ASSERT_TRUE(after);
    // A fresh token replaces the unknown one, so the next sync is incremental again and idle.
    EXPECT_NE(after->syncToken, unknown.syncToken);
    const SyncReport idle = sync(a);
    EXPECT_EQ(idle.summary(), QStringLiteral("Synced: nothing changed"));
}

TEST_F(SyncTest, AMovedContactOrGroupStaysTheSameCard) {
    a.put(0, 0, Contact("Anna", "111"));
    a.put(2, 5, Contact("Carl", "333"));
    a.put(2, 6, Contact("Dora", "444"));
    sync(a);
    sync(b);
    // Hrefs are sorted, so only the set of cards is compared, not their order.
    const auto hrefs = [&] {
        QStringList h;
        for (const dav::Card& c : cards()) h << c.href;
        h.sort();
        return h;
    };
    const QStringList before = hrefs();

    // A drag to another slot of another group, and a whole group moved.
    a.put(1, 3, a.at(0, 0));
    a.empty(0, 0);
    ASSERT_EQ(MoveGroupOrExit(a.folder(), 2, 7), GroupMoveResult::Moved);
    const SyncReport r = sync(a);
    // Three puts, one for each moved contact, and no removal: the hrefs are unchanged, so the same
    // cards were updated.
    EXPECT_EQ(r.sent, 3) << Str(r.lines);
    EXPECT_EQ(r.removed, 0);
    EXPECT_EQ(hrefs(), before);

    sync(b);
    // On b, group index 1 slot 3 reads "2/4 Anna", and the moved group's slots 5 and 6 read "8/6"
    // and "8/7".
    EXPECT_EQ(b.names(), (QStringList{QStringLiteral("2/4 Anna"), QStringLiteral("8/6 Carl"),
                                      QStringLiteral("8/7 Dora")}));
}

// Two concurrent edits of one contact: the number each desk writes, an email written on y, and
// whether a conflict is expected.
struct ConcurrentCase {
    const char* what;
    const char* numberA;
    const char* numberB;
    const char* emailB;
    bool conflict;
};

TEST_F(SyncTest, EditsOnBothDesksMergeOrKeepBoth) {
    // In the first case y leaves the number at 111 and only adds an email, so the edits touch
    // different fields and merge. In the second case both desks change the number, 999 against
    // 555, which is a conflict.
    const ConcurrentCase cases[] = {
        {"different fields", "999", "111", "bert@example.org", false},
        {"the same field", "999", "555", "", true},
    };
    for (const ConcurrentCase& c : cases) {
        SCOPED_TRACE(c.what);
        makeBook();
        Desk x, y;
        x.put(0, 0, Contact("Bert", "111"));
        sync(x);
        sync(y);
        ContactVersion onX = x.at(0, 0), onY = y.at(0, 0);
        onX.record.Number = MakeField(QString::fromLatin1(c.numberA));
        onY.record.Number = MakeField(QString::fromLatin1(c.numberB));
        onY.record.Email = MakeField(QString::fromLatin1(c.emailB));
        x.put(0, 0, onX);
        y.put(0, 0, onY);
        // x sends first, y meets x's change on the server, and x syncs once more to receive the
        // outcome.
        sync(x);
        const SyncReport r = sync(y);
        sync(x);
        EXPECT_EQ(r.conflicts, c.conflict ? 1 : 0) << Str(r.problems);
        if (c.conflict) {
            // Ours in the slot, the server's beside it, both on every desk.
            EXPECT_EQ(FieldText(y.at(0, 0).record.Number), QString::fromLatin1(c.numberB));
            // Under a conflict y keeps its own version in the slot, and the server's version goes
            // into the next slot with " (server)" added to the name.
            EXPECT_EQ(y.name(0, 1), QStringLiteral("Bert (server)"));
            EXPECT_EQ(FieldText(y.at(0, 1).record.Number), QString::fromLatin1(c.numberA));
            EXPECT_FALSE(r.problems.isEmpty());
        } else {
            EXPECT_EQ(FieldText(y.at(0, 0).record.Number), QString::fromLatin1(c.numberA));
            EXPECT_EQ(FieldText(y.at(0, 0).record.Email), QString::fromLatin1(c.emailB));
        }
        EXPECT_EQ(x.names(), y.names());
        EXPECT_EQ(x.at(0, 0), y.at(0, 0));
        // A merge leaves one card; a conflict leaves two, one for each kept version.
        EXPECT_EQ(cards().size(), c.conflict ? 2 : 1);
    }
}

TEST_F(SyncTest, ACardMadeElsewhereArrivesAndKeepsWhatASlotCannotHold) {
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:Erik Phone\r\n"
                            "N:Phone;Erik;;;\r\nTEL;TYPE=CELL:+4412345\r\n"
                            "ADR;TYPE=HOME:;;1 High Street;Leeds;;LS1;UK\r\n"
                            "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
                            "END:VCARD\r\n";
    dav::Client client(AccountOf(server));
    // The card is put straight into the book with a client, as another device would.
    auto put = client.putCard(QUrl(settings.bookUrl), QStringLiteral("phone-1.vcf"), card, {});
    ASSERT_TRUE(put) << put.error().message.toStdString();

    const SyncReport r = sync(a);
    EXPECT_EQ(r.received, 1);
    // Group index 99 is incomingGroup 100 counted from 1, and the arriving card takes its first
    // slot.
    EXPECT_EQ(a.name(99, 0), QStringLiteral("Erik Phone"));

    ContactVersion v = a.at(99, 0);
    v.record.Email = MakeField(QStringLiteral("erik@example.org"));
    a.put(99, 0, v);
    // After a local edit the card is sent back under its own href, and the ADR and PHOTO that no
    // slot field holds are still in it.
    EXPECT_EQ(sync(a).sent, 1);
    const QList<dav::Card> now = cards();
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now[0].href, QStringLiteral("phone-1.vcf"));
    EXPECT_TRUE(now[0].data.contains("ADR;TYPE=HOME:;;1 High Street;Leeds;;LS1;UK"))
        << now[0].data.toStdString();
    EXPECT_TRUE(now[0].data.contains("PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo="));
    EXPECT_TRUE(now[0].data.contains("erik@example.org"));
    EXPECT_TRUE(now[0].data.contains("UID:phone-1"));
}

TEST_F(SyncTest, TrashedOnOneDeskAndChangedOnTheOtherComesBack) {
    // Which desk trashes; the other changes the number.
    for (const bool trashOnA : {true, false}) {
        SCOPED_TRACE(trashOnA ? "trashed on a" : "trashed on b");
        makeBook();
        Desk x, y;
        x.put(0, 0, Contact("Fay", "111"));
        sync(x);
        sync(y);
        Desk& trashes = trashOnA ? x : y;
        Desk& changes = trashOnA ? y : x;
        ContactVersion v = changes.at(0, 0);
        v.record.Number = MakeField(QStringLiteral("222"));
        // The trash goes first, then the change; and the other way round.
        trashes.empty(0, 0);
        changes.put(0, 0, v);
        if (trashOnA) {
            sync(trashes);
            sync(changes);
        } else {
            sync(changes);
            sync(trashes);
        }
        // One more round on each desk lets both settle.
        sync(trashes);
        sync(changes);
        // The change wins over the trash: Fay comes back with 222 on both desks and on the server.
        EXPECT_EQ(FieldText(x.at(0, 0).record.Number), QStringLiteral("222")) << Str(x.names());
        EXPECT_EQ(x.names(), y.names());
        EXPECT_EQ(cardNames(), QStringList{QStringLiteral("Fay")});
    }
}

TEST_F(SyncTest, AWrongPasswordChangesNothing) {
    // This test runs only where a wrong password is refused; REQUIRE_DAV_AUTH comes first.
    REQUIRE_DAV_AUTH();
    a.put(0, 0, Contact("Gus", "111"));
    // The group file's bytes are taken before the failed sync so the file can be checked unchanged
    // afterwards.
    const QByteArray before = test::ReadBytes(GroupFilePath(a.folder(), 0));
    const SyncReport r =
        SyncDataFolder(a.folder(), settings, server.password + QStringLiteral("x"));
    ASSERT_FALSE(r.ok());
    // The failure kind is Auth, with exactly one problem line and a message that does not contain
    // the password.
    EXPECT_EQ(*r.failure, dav::DavError::Kind::Auth);
    EXPECT_EQ(r.problems.size(), 1) << Str(r.problems);
    EXPECT_FALSE(r.failureMessage.contains(server.password));
    EXPECT_EQ(test::ReadBytes(GroupFilePath(a.folder(), 0)), before);
    // No sync state is written either, so the next sync starts as if this one had never run.
    EXPECT_FALSE(QFile::exists(SyncFolderPath(a.folder()) + QStringLiteral("state.json")));
    EXPECT_TRUE(cards().isEmpty());
}

// A notes file that cannot be read (here a folder in its place; a link, a
// pipe or a disk fault alike) stops the sync with a message: the program
// goes on, nothing is sent, and the next sync after it is mended goes ahead.
TEST_F(SyncTest, AnUnreadableDataFileStopsTheSyncAndNotTheProgram) {
    a.put(0, 0, Contact("Ida", "111", "notes"));
    const QString notes = NotesFilePath(a.folder(), 0, 0);
    // A folder at the notes file's path: it exists but cannot be read as a file.
    ASSERT_TRUE(QFile::remove(notes));
    ASSERT_TRUE(QDir().mkdir(notes));
    const SyncReport r = sync(a, false);
    ASSERT_FALSE(r.ok());
    // The message says what happened and names the path, and nothing reached the server.
    EXPECT_TRUE(r.failureMessage.contains("cannot be read")) << r.failureMessage.toStdString();
    EXPECT_TRUE(r.failureMessage.contains(notes)) << r.failureMessage.toStdString();
    EXPECT_TRUE(cards().isEmpty());
    // Removing the folder and saving the contact again writes a normal notes file, so the next
    // sync goes through.
    ASSERT_TRUE(QDir().rmdir(notes));
    a.put(0, 0, Contact("Ida", "111", "notes"));
    sync(a);
    EXPECT_EQ(cardNames(), QStringList{"Ida"});
}

TEST_F(SyncTest, ASecondCopyDoesNotSyncTheSameFolder) {
    a.put(0, 0, Contact("Hal", "111"));
    // The test holds the folder's lock itself, as a second running copy would.
    SyncLock held(a.folder());
    ASSERT_TRUE(held.status());
    const SyncReport r = sync(a, false);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.failureMessage.contains(QStringLiteral("Another copy"))) << Str(r.problems);
    EXPECT_TRUE(cards().isEmpty());
}

// A sync in a process of its own (tw_sync_driver), killed as the server's
// Nth answer arrives; 0: not killed. True when it ran to its end.
bool DriverSync(const Desk& desk, const SyncSettings& settings, const QString& password, int killAt,
                const QString& configHome) {
    // The settings go into a file in configHome, which the driver is given as an argument.
    const QString file = configHome + QStringLiteral("/sync.conf");
    EXPECT_TRUE(WriteSyncSettings(file, settings));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password is removed from the environment, so it reaches the driver only through the
    // stdin line below.
    env.remove(QStringLiteral("TW_DAV_PASSWORD"));
    if (killAt > 0) env.insert(QStringLiteral("TW_TEST_KILL_AT_ANSWER"), QString::number(killAt));
    p.setProcessEnvironment(env);
    // TW_SYNC_DRIVER is the driver program's path, given to the test at build time.
    p.start(QStringLiteral(TW_SYNC_DRIVER), {desk.folder(), file});
    // The password is written on one line and the write channel is closed, so the driver reads it
    // and then sees end of input.
    p.write((password + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    // True only for a normal exit with code 0. Being killed, crashing or a timeout count as not
    // completed.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST_F(SyncTest, ASyncKilledAtAnyAnswerLosesAndDuplicatesNothing) {
    QTemporaryDir config;
    // b's cards on the server; a has its own, one of them b's too (same
    // content), one changed, one trashed: a's sync asks for the changes,
    // fetches, writes, puts and deletes.
    auto prepare = [&](Desk& x, Desk& y) {
        y.put(0, 0, Contact("Ida", "1"));
        y.put(0, 1, Contact("Jon", "2"));
        y.put(0, 2, Contact("Kim", "3"));
        sync(y);
        sync(x);
        ContactVersion jon = x.at(0, 1);
        jon.record.Number = MakeField(QStringLiteral("22"));
        x.put(0, 1, jon);
        x.empty(0, 2);
        x.put(1, 0, Contact("Lea", "4"));
        x.put(1, 1, Contact("Max", "5"));
        ContactVersion ida = y.at(0, 0);
        ida.record.Email = MakeField(QStringLiteral("ida@example.org"));
        y.put(0, 0, ida);
        y.put(2, 0, Contact("Ned", "6"));
        sync(y);
    };
    const QStringList expected{QStringLiteral("Ida"), QStringLiteral("Jon"), QStringLiteral("Lea"),
                               QStringLiteral("Max"), QStringLiteral("Ned")};
    bool completed = false;
    int killed = 0;
    // Each round kills x's sync one answer later than the round before, on a fresh book and fresh
    // desks, until a run completes.
    for (int killAt = 1; !completed && killAt < 40; ++killAt) {
        SCOPED_TRACE(killAt);
        makeBook();
        Desk x, y;
        prepare(x, y);
        completed = DriverSync(x, settings, server.password, killAt, config.path());
        if (!completed) ++killed;
        // The next sync completes: no duplicate, nothing lost, on either desk.
        const SyncReport again = sync(x);
        sync(y);
        sync(x);
        EXPECT_EQ(NamesOnly(x.names()), expected) << Str(again.problems);
        EXPECT_EQ(x.names(), y.names());
        EXPECT_EQ(cardNames(), expected);
        EXPECT_EQ(FieldText(x.at(0, 1).record.Number), QStringLiteral("22"));
        EXPECT_EQ(FieldText(x.at(0, 0).record.Email), QStringLiteral("ida@example.org"));
    }
    EXPECT_TRUE(completed) << "the sync was killed at every answer up to the 40th";
    // The list of changes, the fetch, the puts and the delete.
    EXPECT_GE(killed, 5);
}

// A Radicale of the test's own (scripts/radicale.sh), to stop and start again.
class OwnServer {
  public:
    // Runs the script and reads its single line of KEY=value words for the server, the process id
    // and the storage folder.
    OwnServer() {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(TW_RADICALE_SCRIPT)});
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        for (const QString& word : out.split(QLatin1Char(' '))) {
            const QString key = word.section(QLatin1Char('='), 0, 0);
            const QString value = word.section(QLatin1Char('='), 1);
            if (key == QLatin1String("TW_DAV_URL")) server.url = QUrl(value);
            if (key == QLatin1String("TW_DAV_USER")) server.user = value;
            if (key == QLatin1String("TW_DAV_PASSWORD")) server.password = value;
            if (key == QLatin1String("TW_DAV_PID")) pid_ = value.toInt();
            if (key == QLatin1String("TW_DAV_DIR")) dir_ = value;
        }
    }
    ~OwnServer() {
        stop();
        // The storage folder is removed only when it lies under the script's /tmp/tw-dav. prefix.
        if (dir_.startsWith(QLatin1String("/tmp/tw-dav."))) QDir(dir_).removeRecursively();
    }
    // Counts as running when the script's process id is known or when the restarted process is up.
    bool running() const { return pid_ > 0 || restarted_.state() == QProcess::Running; }
    void stop() {
        // SIGKILL gives the server no chance to shut down cleanly, much like a crash.
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        pid_ = 0;
        restarted_.kill();
        restarted_.waitForFinished(5000);
    }
    // Again on the same storage and port.
    bool start() {
        // The same config file means the same storage and port. The port is probed up to 100
        // times, each probe waiting 200 ms to connect and then 100 ms more, about 30 s in all.
        restarted_.start(QStringLiteral("radicale"),
                         {QStringLiteral("--config"), dir_ + QStringLiteral("/config")});
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(server.url.host(), quint16(server.url.port()));
            if (probe.waitForConnected(200)) return true;
            QThread::msleep(100);
        }
        return false;
    }
    Server server;

  private:
    int pid_ = 0;
    QString dir_;
    QProcess restarted_;
};

TEST_F(SyncTest, TheServerStoppedMidSyncLosesAndDuplicatesNothing) {
    OwnServer own;
    ASSERT_TRUE(own.running() && own.server.url.isValid());
    server = own.server;
    makeBook();
    // Four full groups of contacts: the 120 that the checks below count.
    for (int s = 0; s < kSlotsPerGroup; ++s)
        for (int g = 0; g < 4; ++g)
            a.put(g, s, Contact(QStringLiteral("Person %1.%2").arg(g).arg(s), QStringLiteral("1")));
    // Stopped as its third answer arrives: the puts are on their way.
    dav::SetAnswerHook([&own](int n) {
        if (n == 3) own.stop();
    });
    const SyncReport cut = sync(a, false);
    // The hook is cleared before the restart so the following syncs run undisturbed.
    dav::SetAnswerHook(nullptr);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(*cut.failure, dav::DavError::Kind::Network) << cut.failureMessage.toStdString();
    // The cut sync fails as Network and sends fewer than all 120.
    EXPECT_LT(cut.sent, 120);

    ASSERT_TRUE(own.start());
    const SyncReport again = sync(a);
    // A card the server stored before it stopped, whose answer never came,
    // is found there by the next sync and not sent again: so up to the
    // requests in flight (a few) may be counted by neither sync.
    EXPECT_LE(cut.sent + again.sent, 120) << Str(again.problems);
    // Up to 6 cards may have been stored while their answers were lost. Those are counted by
    // neither sync, but they are never sent twice.
    EXPECT_GE(cut.sent + again.sent, 120 - 6) << Str(again.problems);
    sync(b);
    EXPECT_EQ(a.names(), b.names());
    EXPECT_EQ(a.names().size(), 120);
    const QStringList names = cardNames();
    EXPECT_EQ(names.size(), 120);
    // 120 distinct names among 120 cards means no contact is on the server twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 120);
}

} // namespace
