// One two-way sync of a data folder with its address book on a CardDAV
// server: what changed on either side since the last sync goes to the other,
// following the plan of PlanSync, and nothing is lost when the sync is cut
// off at any moment (killed, the server gone, the power cut).
//
// Blocking: the window calls it from a worker thread, the command line
// directly. The steps:
//  1. The folder's sync lock (another copy syncing: refused, nothing done).
//  2. The sync state (damaged: every card compared again, matched by content:
//     no duplicate, nothing deleted) and the contacts as the folder holds them.
//  3. What changed on the server: one sync-collection REPORT from the last
//     token (continued while truncated; a token the server no longer knows
//     asks once for everything), or, for a book without it, every ETag; the
//     cards whose ETag is new are fetched in batches.
//  4. The plan carried out in its order: the local writes (each only where the
//     slot still holds what it held when planned), the state, then the puts
//     and deletes, several on their way at once, the state written again
//     after each batch the server confirmed.
//  5. A card that changed on the server while we wrote it (412), or a UID the
//     book already holds (adopted), gets one more pass at once.
// The running window follows what was written through its folder watch.
#pragma once

#include "storage/SyncSettings.h"
#include "sync/CardDav.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace tw {

struct SyncProgress {
    int done = 0;
    int total = 0;
};

struct SyncReport {
    int sent = 0, received = 0, removed = 0, conflicts = 0, notFitted = 0;
    // What was done, for standard output.
    QStringList lines;
    // Every problem, for standard error: conflicts kept, cards that did not
    // fit, answers passed over, failures.
    QStringList problems;
    // Set when the sync could not complete. What to do then:
    //  - Network, Timeout, Http (a 5xx among them), BadAnswer: try again
    //    later, with a back-off;
    //  - Auth, Tls: not until the user changes the settings or the password;
    //  - Refused: nothing was sent, or the sync stopped short; the reason is
    //    here (another copy syncing the folder: try again in a minute; sync
    //    not set up; a data file that could not be read or written; the sync
    //    stopped on request).
    // What was done before the failure is kept and counted; the rest goes
    // with the next sync.
    std::optional<dav::DavError::Kind> failure;
    // One whole sentence.
    QString failureMessage;
    // Another copy held the folder's sync lock: nothing was done, and
    // nothing is wrong (failure is Refused).
    bool lockHeld = false;

    bool ok() const { return !failure.has_value(); }
    // One short line for a tray tooltip ("Synced: 2 sent, 1 received").
    QString summary() const;
};

// `settings` must be enabled and name the book; `password` is the user's.
// `progress` is called from the calling thread as requests complete; `stop`,
// when it turns true, ends the sync after the batch on its way (failure
// Refused).
SyncReport SyncDataFolder(const QString& dataFolder, const SyncSettings& settings,
                          const QString& password,
                          const std::function<void(const SyncProgress&)>& progress = {},
                          const std::atomic<bool>* stop = nullptr);

} // namespace tw
