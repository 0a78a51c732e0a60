// The decisions of a two-way sync, played through a small server kept in
// memory: two desks (two data folders) and a phone share one address book.
#include "rules/SyncPlan.h"

#include <gtest/gtest.h>

#include <QHash>
#include <map>

using namespace tw;

namespace {

// Book URL handed to every planned sync as bookUrl; the server's hrefs are paths under it, such as
// "/book/p1.vcf".
const QString kBook = "https://dav.example/book/";

// One card as the server keeps it: the ETag it last handed out for the href and the raw vCard
// bytes.
struct Stored {
    QString etag;
    QByteArray card;
};

// The address book on the server.
struct Server {
    // Keyed by href. std::map iterates in href order, so two listings of the same hrefs compare
    // equal as lists, which the first test relies on.
    std::map<QString, Stored> cards;
    // Counter behind every ETag. It only grows, so each put gives a new tag even when the bytes
    // are the same as before.
    int nextTag = 1;

    void put(const QString& href, const QByteArray& card) {
        // Creates or overwrites the card and tags it with the next quoted number: the first put
        // gets "\"1\"", the next "\"2\"", and so on.
        cards[href] = {QStringLiteral("\"%1\"").arg(nextTag++), card};
    }
};

// One data folder: its local book and the sync state its last sync left behind.
struct Desk {
    LocalBook book = LocalBook::Blank();
    SyncState state;
    // Run the server's side of the plan (false: leave the puts and deletes
    // undone, as a sync killed after writing its state would).
    bool send = true;
};

// Builds a contact version with the given name, number and notes; number and notes default to
// empty.
ContactVersion Contact(const char* name, const char* number = "", const char* notes = "") {
    ContactVersion v{BlankContact(), notes};
    v.record.Name = MakeField(name);
    v.record.Number = MakeField(number);
    return v;
}

// Shared by every desk and every test in the binary, so each uid newUid hands out is new:
// "urn:uuid:u1", then "urn:uuid:u2", and so on.
int g_uid = 0;

// One sync of the desk: the server's changes since the desk's last sync as a
// sync-collection report would give them, the plan, and the plan carried out.
SyncPlan Sync(Desk& d, Server& s, bool complete = false) {
    SyncInput in;
    in.state = d.state;
    in.local = d.book;
    in.bookUrl = kBook;
    in.newUid = [] { return QStringLiteral("urn:uuid:u%1").arg(++g_uid); };
    // Maps each href the state knows to the ETag it last saw. A card is listed as changed when the
    // listing is complete, when its tag differs from the known one, or when the state still marks
    // it as waiting. Example: known "\"3\"" and the server holds "\"5\"", so it is listed. An href
    // the state never saw gives an empty tag here, and that never equals a tag put() makes.
    QHash<QString, QString> known;
    for (const SyncEntry& e : d.state.entries) known.insert(e.href, e.etag);
    for (const auto& [href, c] : s.cards)
        if (complete || known.value(href) != c.etag || d.state.waiting.contains(href))
            in.server.changed << ServerCardData{href, c.etag, c.card};
    // Only entries with a non-empty ETag count as removed when their href is gone. An entry with
    // an empty tag was never confirmed on the server, so its absence is no removal.
    for (const SyncEntry& e : d.state.entries)
        if (!e.etag.isEmpty() && !s.cards.count(e.href)) in.server.removed << e.href;
    in.server.complete = complete;
    // Local writes, emptied slots and the new state are all applied before any server request.
    // With send false, the desk therefore ends like a sync that saved its state and then died.
    const SyncPlan plan = PlanSync(in);
    for (const LocalWrite& w : plan.writes) d.book.at(w.slot.group, w.slot.slot) = w.version;
    for (const BookSlot& r : plan.empties) d.book.at(r.group, r.slot) = {BlankContact(), {}};
    d.state = plan.state;
    if (!d.send) return plan;
    for (const ServerPut& p : plan.puts) {
        const auto it = s.cards.find(p.href);
        // Emulates a conditional PUT. An empty ifMatch means create only, refused if the href
        // exists. Otherwise the put is refused if the card is gone or its tag differs. A refused
        // put leaves the state entry as the plan wrote it.
        if (p.ifMatch.isEmpty() ? it != s.cards.end()
                                : it == s.cards.end() || it->second.etag != p.ifMatch)
            continue; // 412
        s.put(p.href, p.card);
        // After a successful put, the state entry for that href takes the plan's entry together
        // with the tag the server just gave, as if read back from the response.
        for (SyncEntry& e : d.state.entries)
            if (e.href == p.href) {
                e = p.entry;
                e.etag = s.cards[p.href].etag;
            }
    }
    for (const ServerDelete& del : plan.deletes) {
        const auto it = s.cards.find(del.href);
        // A delete is skipped only when the card still exists under another tag. A card that is
        // already gone counts as deleted, and its entry leaves the state.
        if (it != s.cards.end() && it->second.etag != del.ifMatch) continue;
        s.cards.erase(del.href);
        d.state.entries.removeIf([&](const SyncEntry& e) { return e.href == del.href; });
    }
    return plan;
}

QString NameAt(const Desk& d, int g, int s) {
    // Group and slot are the zero-based indices LocalBook::at takes.
    return FieldText(d.book.at(g, s).record.Name);
}

// Both desks in step: a quiet sync of each changes nothing.
void ExpectSettled(Desk& a, Desk& b, Server& s) {
    // Syncs a first and then b. Any write, empty, put or delete in either plan fails the check and
    // prints the plan's messages.
    for (Desk* d : {&a, &b}) {
        const SyncPlan p = Sync(*d, s);
        EXPECT_TRUE(p.writes.isEmpty() && p.empties.isEmpty() && p.puts.isEmpty() &&
                    p.deletes.isEmpty())
            << p.messages.join("\n").toStdString();
    }
    // Then every slot of the two books is compared pair by pair.
    for (int i = 0; i < kGroupCount * kSlotsPerGroup; ++i)
        EXPECT_EQ(a.book.contacts[size_t(i)], b.book.contacts[size_t(i)]) << "slot " << i;
}

// Two desks in step, sharing Anna (group 1, slot 1) and Bob (group 1, slot 2).
struct Fixture {
    Server server;
    Desk a, b;
    // a gets Anna at (0,0) and Bob at (0,1); the comment above counts from one. a's sync sends
    // both, and b's sync pulls them.
    Fixture() {
        a.book.at(0, 0) = Contact("Anna", "555 0101", "first notes");
        a.book.at(0, 1) = Contact("Bob", "555 0202");
        Sync(a, server);
        Sync(b, server);
    }
};

} // namespace

TEST(SyncPlan, ContactsTravelBetweenDesksAndStayTheSameCards) {
    Fixture f;
    EXPECT_EQ(f.server.cards.size(), 2u);
    EXPECT_EQ(NameAt(f.b, 0, 0), "Anna");
    EXPECT_EQ(f.b.book.at(0, 0).notes, "first notes");
    ExpectSettled(f.a, f.b, f.server);
    // Lists the server's hrefs in map order. Comparing it with before after each case shows that
    // each change updated the existing card rather than adding a new href.
    const auto hrefs = [&] {
        QStringList h;
        for (const auto& [href, c] : f.server.cards) h << href;
        return h;
    };
    const QStringList before = hrefs();

    // Cases run one after another on the same books, so each change starts from the layout the
    // previous one left. Anna moves from (0,0) to (0,9), (5,3), (7,3), (8,0) and finally (8,5).
    // puts and deletes are the counts expected in a's plan.
    struct Case {
        const char* what;
        std::function<void(LocalBook&)> change;
        int puts, deletes;
        // Some card on the server holds this afterwards.
        QByteArray onServer = {};
    } cases[] = {
        {"a drag to another slot", [](LocalBook& b) { std::swap(b.at(0, 0), b.at(0, 9)); }, 1, 0,
         "X-TARNWICK-SLOT:10\r\n"},
        {"a move to another group",
         [](LocalBook& b) {
             // Renaming group 5 is expected to reach the card as CATEGORIES:Suppliers.
             std::swap(b.at(0, 9), b.at(5, 3));
             b.groupNames[5].Name = MakeField("Suppliers");
         },
         1, 0, "CATEGORIES:Suppliers\r\n"},
        {"a whole group moved",
         [](LocalBook& b) {
             // Both contacts end up in group 7, so two cards change and two puts are expected.
             std::swap(b.at(0, 1), b.at(7, 1));
             std::swap(b.at(5, 3), b.at(7, 3));
         },
         2, 0},
        {"an edit", [](LocalBook& b) { b.at(7, 1).record.Number = MakeField("555 9999"); }, 1, 0},
        {"a drag and a new number before the sync",
         [](LocalBook& b) {
             // A move and an edit between syncs still make a single put, and the card must carry
             // the new number.
             std::swap(b.at(7, 3), b.at(8, 0));
             b.at(8, 0).record.Number = MakeField("555 7777");
         },
         1, 0, "555 7777"},
        {"a drag and a new name before the sync",
         [](LocalBook& b) {
             std::swap(b.at(8, 0), b.at(8, 5));
             b.at(8, 5).record.Name = MakeField("Anna Smith");
         },
         1, 0, "FN:Anna Smith\r\n"},
    };
    // Each round: change a, sync a, check the counts. Every put must carry an If-Match tag,
    // meaning an update. The hrefs must be unchanged. Then b pulls and both desks must be settled.
    for (const Case& c : cases) {
        c.change(f.a.book);
        const SyncPlan p = Sync(f.a, f.server);
        EXPECT_EQ(p.puts.size(), c.puts) << c.what;
        EXPECT_EQ(p.deletes.size(), c.deletes) << c.what;
        for (const ServerPut& put : p.puts) EXPECT_FALSE(put.ifMatch.isEmpty()) << c.what;
        EXPECT_EQ(hrefs(), before) << c.what;
        bool found = c.onServer.isEmpty();
        for (const auto& [href, card] : f.server.cards) found |= card.card.contains(c.onServer);
        EXPECT_TRUE(found) << c.what;
        Sync(f.b, f.server);
        ExpectSettled(f.a, f.b, f.server);
    }
    // Anna, after five moves, carries both edits, and the notes set in the Fixture survive every
    // move.
    EXPECT_EQ(NameAt(f.b, 8, 5), "Anna Smith");
    EXPECT_EQ(f.b.book.at(8, 5).record.Number, MakeField("555 7777"));
    EXPECT_EQ(f.b.book.at(8, 5).notes, "first notes");
    EXPECT_EQ(f.b.book.at(7, 1).record.Number, MakeField("555 9999"));
}

TEST(SyncPlan, ChangesOnBothSidesAreMergedAndNothingIsLost) {
    // onA and onB edit the two desks from the same starting point; conflicts is the count expected
    // in a's plan.
    struct Case {
        const char* what;
        std::function<void(LocalBook&)> onA, onB;
        // After both synced (B first, then A, then B again).
        std::function<void(const Desk&)> check;
        int conflicts;
    } cases[] = {
        {"different fields: merged",
         [](LocalBook& b) { b.at(0, 0).record.Number = MakeField("555 1111"); },
         [](LocalBook& b) { b.at(0, 0).notes = "new notes"; },
         [](const Desk& d) {
             EXPECT_EQ(FieldText(d.book.at(0, 0).record.Number), "555 1111");
             EXPECT_EQ(d.book.at(0, 0).notes, "new notes");
         },
         0},
        {"the same field: ours stays, the server's becomes a second contact",
         [](LocalBook& b) { b.at(0, 0).record.Number = MakeField("555 1111"); },
         [](LocalBook& b) { b.at(0, 0).record.Number = MakeField("555 2222"); },
         [](const Desk& d) {
             EXPECT_EQ(FieldText(d.book.at(0, 0).record.Number), "555 1111");
             // The server's version is kept as a new contact at (0,2), named by ServerCopyName,
             // while a's own number stays in Anna's slot.
             EXPECT_EQ(NameAt(d, 0, 2), "Anna (server)");
             EXPECT_EQ(FieldText(d.book.at(0, 2).record.Number), "555 2222");
         },
         1},
        {"trashed here, changed there: it comes back",
         [](LocalBook& b) {
             // A blank contact with no notes is how these tests trash a slot.
             b.at(0, 0) = {BlankContact(), {}};
         },
         [](LocalBook& b) { b.at(0, 0).record.Number = MakeField("555 2222"); },
         [](const Desk& d) { EXPECT_EQ(FieldText(d.book.at(0, 0).record.Number), "555 2222"); }, 0},
        {"removed there, changed here: sent again",
         [](LocalBook& b) { b.at(0, 0).record.Number = MakeField("555 1111"); },
         [](LocalBook& b) {
             b.at(0, 0) = {BlankContact(), {}};
         },
         [](const Desk& d) { EXPECT_EQ(FieldText(d.book.at(0, 0).record.Number), "555 1111"); }, 0},
        {"removed there, unchanged here: removed on both", [](LocalBook&) {},
         [](LocalBook& b) {
             b.at(0, 0) = {BlankContact(), {}};
         },
         [](const Desk& d) { EXPECT_EQ(NameAt(d, 0, 0), ""); }, 0},
    };
    // Each case starts from a fresh Fixture. b syncs first, so a's sync is the one that meets b's
    // change on the server. b's second sync then takes a's result.
    for (const Case& c : cases) {
        Fixture f;
        c.onA(f.a.book);
        c.onB(f.b.book);
        Sync(f.b, f.server);
        const SyncPlan p = Sync(f.a, f.server);
        EXPECT_EQ(p.conflicts.size(), c.conflicts)
            << c.what << p.conflicts.join("\n").toStdString();
        Sync(f.b, f.server);
        ExpectSettled(f.a, f.b, f.server);
        c.check(f.a);
        c.check(f.b);
        // Bob at (0,1) is untouched in every case, so a conflict or removal must not spill onto
        // the neighbouring slot.
        EXPECT_EQ(NameAt(f.a, 0, 1), "Bob") << c.what;
    }
}

TEST(SyncPlan, CardsFromElsewhereLandInTheIncomingGroupOrStayOnTheServer) {
    Fixture f;
    // A vCard 3.0 card written by another client, with an address and a photo besides the name and
    // number.
    const QByteArray phone = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p1\r\nFN:Carla\r\nTEL:555 3\r\n"
                             "ADR:;;1 Road;Town;;;\r\nPHOTO;ENCODING=b;TYPE=JPEG:QUJD\r\n"
                             "END:VCARD\r\n";
    f.server.put("/book/p1.vcf", phone);
    // A name of 70 characters, which the test expects not to fit: notFitted is 1 and the card
    // stays on the server.
    f.server.put("/book/long.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:p2\r\nFN:" +
                                       QByteArray(70, 'x') + "\r\nEND:VCARD\r\n");
    const SyncPlan p = Sync(f.a, f.server);
    // Group index 99 is where this test expects cards from elsewhere to land.
    EXPECT_EQ(NameAt(f.a, 99, 0), "Carla");
    EXPECT_EQ(p.notFitted, 1);
    EXPECT_TRUE(f.server.cards.count("/book/long.vcf"));
    // Edited here: the server's card keeps its address and photo.
    f.a.book.at(99, 0).record.Number = MakeField("555 4");
    Sync(f.a, f.server);
    const QByteArray now = f.server.cards["/book/p1.vcf"].card;
    // After a's edit, the put card keeps the server's ADR, PHOTO and UID lines and carries only
    // the new number.
    EXPECT_TRUE(now.contains("ADR:;;1 Road;Town;;;\r\n"));
    EXPECT_TRUE(now.contains("PHOTO;ENCODING=b;TYPE=JPEG:QUJD\r\n"));
    EXPECT_TRUE(now.contains("TEL:555 4\r\n"));
    EXPECT_TRUE(now.contains("UID:p1\r\n"));

    // A full incoming group: the card waits on the server, untouched.
    Desk full;
    // A fresh desk with an empty state and every slot of group 99 filled. Carla and the long card
    // both find no room, so notFitted is 2. Nothing is deleted, and Carla's bytes stay as they
    // were.
    for (int s = 0; s < kSlotsPerGroup; ++s) full.book.at(99, s) = Contact("Filler");
    const SyncPlan q = Sync(full, f.server);
    EXPECT_EQ(q.notFitted, 2);
    EXPECT_TRUE(q.deletes.isEmpty());
    EXPECT_EQ(f.server.cards["/book/p1.vcf"].card, now);
    // Room made: it arrives at the next sync.
    full.book.at(99, 29) = {BlankContact(), {}};
    Sync(full, f.server);
    EXPECT_EQ(NameAt(full, 99, 29), "Carla");
}

TEST(SyncPlan, ABrokenServerListLosesNothing) {
    Fixture f;
    SyncInput in;
    in.state = f.a.state;
    in.local = f.a.book;
    in.bookUrl = kBook;
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:same\r\nFN:Dup\r\nEND:VCARD\r\n";
    // A broken listing: d1 appears twice, and d2 carries the same UID. The plan makes one write
    // and reports two messages instead of deleting anything.
    in.server.changed << ServerCardData{"/book/d1.vcf", "\"1\"", card}
                      << ServerCardData{"/book/d1.vcf", "\"1\"", card}
                      << ServerCardData{"/book/d2.vcf", "\"2\"", card};
    const SyncPlan p = PlanSync(in);
    EXPECT_EQ(p.writes.size(), 1);
    EXPECT_EQ(p.messages.size(), 2) << p.messages.join("\n").toStdString();
    EXPECT_TRUE(p.deletes.isEmpty());
    // An ETag that never changes: the content decides.
    Stored& anna = f.server.cards.begin()->second;
    const QString tag = anna.etag;
    anna.card.replace("555 0101", "555 7777");
    SyncInput same;
    same.state = f.b.state;
    same.local = f.b.book;
    same.bookUrl = kBook;
    same.server.changed << ServerCardData{f.server.cards.begin()->first, tag, anna.card};
    const SyncPlan q = PlanSync(same);
    ASSERT_EQ(q.writes.size(), 1);
    EXPECT_EQ(FieldText(q.writes[0].version.record.Number), "555 7777");
}

TEST(SyncPlan, AKilledSyncOrALostStateMakesNoDuplicate) {
    Fixture f;
    // New contacts and an edit planned, the state written, nothing sent.
    f.a.book.at(2, 0) = Contact("Dora");
    f.a.book.at(0, 0).record.Number = MakeField("555 5555");
    // The plan is applied and the state saved, but nothing is sent. The next sync must send Anna's
    // edit and Dora once: 3 cards.
    f.a.send = false;
    Sync(f.a, f.server);
    f.a.send = true;
    Sync(f.a, f.server);
    EXPECT_EQ(f.server.cards.size(), 3u);
    Sync(f.b, f.server);
    ExpectSettled(f.a, f.b, f.server);

    // Sent but the answer lost: the next sync finds its own cards.
    f.a.book.at(2, 1) = Contact("Eve");
    // Restoring the old state after a successful send makes the next sync unaware of Eve's put. It
    // must recognise its own card rather than send a second: 4 cards.
    const SyncState before = f.a.state;
    Sync(f.a, f.server);
    f.a.state = before;
    Sync(f.a, f.server);
    EXPECT_EQ(f.server.cards.size(), 4u);

    // A lost state: a full listing links equal contacts by content.
    f.b.state = {};
    // With the state wiped, a complete listing has to match b's contacts to the server's cards by
    // content. No put and no delete may follow.
    const SyncPlan p = Sync(f.b, f.server, true);
    EXPECT_TRUE(p.puts.isEmpty());
    EXPECT_TRUE(p.deletes.isEmpty());
    EXPECT_EQ(f.server.cards.size(), 4u);
    ExpectSettled(f.a, f.b, f.server);
}

TEST(SyncPlan, TheServersCopyIsNamedToFitAField) {
    EXPECT_EQ(ServerCopyName("Anna"), "Anna (server)");
    // A 60-character name is shortened so that the result is exactly kTextFieldSize long and still
    // ends with " (server)".
    EXPECT_EQ(ServerCopyName(QString(60, 'x')).size(), kTextFieldSize);
    EXPECT_TRUE(ServerCopyName(QString(60, 'x')).endsWith(" (server)"));
}
