// What the sync with an address book server remembers for one data folder:
// which card each slot is, the card as last seen, and where the server's list
// of changes was left. Kept in the data folder's "Sync/" subfolder (no group
// file pattern matches it), as "state.json", replaced whole and atomically;
// "sync.lock" there keeps two copies of the program from syncing the folder
// at the same time.
#pragma once

#include "storage/ContactFiles.h"
#include "storage/FileResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

namespace tw {

// One card of the server linked to a slot.
struct SyncEntry {
    // The slot (from 0); -1 for a card whose slot was emptied here and whose
    // removal from the server is not confirmed yet.
    int group = -1;
    int slot = -1;
    QString uid;
    // The card's address on the server (its path, as the server gives it).
    QString href;
    // The server's ETag of `card`; empty while the card was sent but the
    // server has not yet confirmed it (a new card: sent with If-None-Match).
    QString etag;
    // The card as last seen on (or sent to) the server: the base of a merge.
    // Empty for a card not yet on the server.
    QByteArray card;
    // The group name the card carries in CATEGORIES from this program (taken
    // out again when the contact moves to another group or the group is
    // renamed; other categories stay).
    QString category;
    // SyncContactHash of the slot as it was when it was last synced.
    QByteArray localHash;
    // A change sent and not yet confirmed: the next sync sends it again
    // (a killed sync loses nothing).
    bool dirty = false;

    bool operator==(const SyncEntry&) const = default;
};

struct SyncState {
    // The address book these entries belong to; a state of another book is
    // matched by UID alone (a re-linked book).
    QString bookUrl;
    // The server's sync-token of the last complete sync; empty for none.
    QString syncToken;
    QList<SyncEntry> entries;
    // Addresses of server cards that did not fit here: fetched again at
    // each sync, so that they arrive once there is room.
    QStringList waiting;

    bool operator==(const SyncState&) const = default;
};

// The hash of a slot's content (record and notes) the state compares with.
QByteArray SyncContactHash(const ContactVersion& v);

// "<dataFolder>Sync/".
QString SyncFolderPath(const QString& dataFolder);

// The state of the data folder: an empty state when there is none yet; the
// failure (path and reason) when the file cannot be read or is damaged, in
// which case the caller starts from an empty state with a full
// reconciliation (matching by content: no duplicate, nothing deleted).
Result<SyncState> ReadSyncState(const QString& dataFolder);

// Replaces the state file atomically, creating "Sync/" (with the data
// folder's permissions, so that every user of a shared folder may sync it).
Status WriteSyncState(const QString& dataFolder, const SyncState& state);

// Holds the data folder's sync lock while it lives. A lock left by a copy
// that ended without releasing it (a crash, a power cut) is taken over.
class SyncLock {
  public:
    explicit SyncLock(const QString& dataFolder);
    ~SyncLock();
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;

    // Success when held; else "another copy is syncing" (or the reason the
    // lock file cannot be made).
    const Status& status() const { return status_; }

  private:
    std::unique_ptr<QLockFile> lock_;
    Status status_;
};

} // namespace tw
