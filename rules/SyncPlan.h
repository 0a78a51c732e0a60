// The decisions of one two-way sync with an address book server, as a pure
// function of what the sync remembers, what the contacts hold now and what the
// server changed since the last sync.
//
// - A filled slot is one card with a UID of its own. A contact moved to
//   another slot or group (found by its content: the slot it left and the
//   slot it came to hold the same record and notes) stays the same card:
//   only its place and CATEGORIES change on the server.
// - Cards made elsewhere go to their place when the card names a free one,
//   else into the first empty slot of the incoming group. A card that does
//   not fit (no room, a field too long, a character Windows-1252 cannot
//   hold) stays on the server untouched, is counted and reported, and is
//   fetched again at the next sync. Nothing on the server is ever deleted
//   because it did not fit.
// - Changed on both sides: merged field by field (MergeContact); a field
//   changed on both keeps ours in the slot, and the server's version becomes
//   a contact of its own named "<name> (server)" (the name cut so that it
//   fits 60 bytes) in an empty slot of the same group or else the incoming
//   group, sent as a new card; the server's card gets the merge (If-Match).
//   With no room for that copy, nothing is sent and the conflict waits.
// - Emptied here but changed on the server: the server's version comes back.
//   Removed on the server but changed here: sent again as a new card with a
//   new UID and address (a UID other clients saw removed is never reused).
//   Removed on one side and unchanged on the other: removed on both.
// - A server list naming one address twice, or two cards with one UID: the
//   second is passed over with a message; the server keeps both.
#pragma once

#include "rules/CardSync.h"
#include "storage/SyncState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tw {

// The contacts as the data folder holds them now.
struct LocalBook {
    // 100 x 30 contacts, slot s of group g at g * 30 + s.
    std::vector<ContactVersion> contacts;
    // The 100 group names.
    std::vector<GroupNameRecord> groupNames;

    // An empty book of the right size.
    static LocalBook Blank();
    const ContactVersion& at(int group, int slot) const {
        return contacts[size_t(group) * kSlotsPerGroup + size_t(slot)];
    }
    ContactVersion& at(int group, int slot) {
        return contacts[size_t(group) * kSlotsPerGroup + size_t(slot)];
    }
};

// A card as the server gave it.
struct ServerCardData {
    QString href;
    QString etag;
    QByteArray card;
};

struct ServerChanges {
    // Cards added or changed since the last sync (with a complete list: every
    // card of the book), and cards the server fetched again for `waiting`.
    QList<ServerCardData> changed;
    // Addresses removed since the last sync.
    QStringList removed;
    // True when `changed` is every card of the book (a first sync, a sync
    // token the server no longer knows, a damaged state): a linked card
    // missing from it was removed on the server.
    bool complete = false;
};

struct SyncInput {
    SyncState state;
    LocalBook local;
    ServerChanges server;
    // The address book's URL; its path is where new cards are put.
    QString bookUrl;
    // The group (from 0) that receives cards made elsewhere.
    int incomingGroup = kGroupCount - 1;
    // Makes the UID of a new card (NewCardUid unless a test sets it).
    std::function<QString()> newUid;
};

struct BookSlot {
    int group = 0;
    int slot = 0;
    bool operator==(const BookSlot&) const = default;
};

struct LocalWrite {
    BookSlot slot;
    ContactVersion version;
};

// A card to send. `ifMatch` empty: a new card, sent with If-None-Match: *.
struct ServerPut {
    QString href;
    QByteArray card;
    QString ifMatch;
    // The state's entry once the server took it; its etag is the server's
    // answer (left empty here).
    SyncEntry entry;
};

struct ServerDelete {
    QString href;
    QString ifMatch;
};

// What to do. In order: the local writes and empties (each only when the
// slot still holds what it held when planned); then `state` written (it
// marks every put and delete as not yet confirmed, so a sync killed at any
// point resends them and duplicates nothing); then the puts and deletes. A
// put the server takes replaces the entry of its href by put.entry with the
// server's ETag; a delete the server takes (or answers 404) drops the entry
// of its href. A 412 leaves the entry as it is: the next sync fetches, merges
// and tries again.
struct SyncPlan {
    QList<LocalWrite> writes;
    QList<BookSlot> empties;
    QList<ServerPut> puts;
    QList<ServerDelete> deletes;
    SyncState state;
    // What was merged with a field changed on both sides, one a line.
    QStringList conflicts;
    // Server cards that stay on the server only, and why, one a line.
    int notFitted = 0;
    QStringList notFittedReasons;
    // Anything else passed over, one a line.
    QStringList messages;
};

SyncPlan PlanSync(const SyncInput& input);

// The name of the server's version kept beside ours: name + " (server)", the
// name cut so that the whole fits a field.
QString ServerCopyName(const QString& name);

} // namespace tw
