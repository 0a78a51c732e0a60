// The sync with the address book server while the program runs: at start,
// every few minutes, and a few seconds after each change the program writes.
// The sync itself is a function handed in; it blocks, so it runs on a worker
// thread, one at a time, while the window goes on. What the last sync did
// shows in the tray icon's tooltip; a failure shows as a tray notification,
// once until a sync succeeds again.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace tw {

// What one sync came to.
struct SyncOutcome {
    bool ok = false;
    // The server refused the user name or the password (or there is none):
    // trying again on a timer cannot help.
    bool authRefused = false;
    // The server could not be reached or did not answer.
    bool unreachable = false;
    // Another copy of the program was syncing the same folder: nothing done,
    // and nothing wrong either.
    bool busy = false;
    // One short line of what was done ("2 sent, 1 received").
    QString summary;
    // Why it failed, in a sentence; empty on success.
    QString failureMessage;
};

// Runs one sync of the data folder and returns when it is over; called on a
// worker thread. It should end soon, leaving every file whole, once *stop
// turns true.
using SyncFunction =
    std::function<SyncOutcome(const QString& dataFolder, const std::atomic<bool>* stop)>;

struct SyncTimings {
    // From the start to the first sync.
    int startDelayMs = 0;
    // Between periodic syncs while they succeed.
    int periodMs = 5 * 60 * 1000;
    // From a change to the sync that sends it; changes meanwhile go with it.
    int changeDelayMs = 5 * 1000;
    // The longest wait between attempts after failures (the wait doubles
    // from periodMs with each failure in a row).
    int maxBackoffMs = 60 * 60 * 1000;
    // How long quitting waits for a running sync to stop.
    int quitWaitMs = 5 * 1000;
};

class BackgroundSync : public QObject {
    Q_OBJECT
  public:
    // setupStamp tells whether the user set sync up again (new settings or
    // a new password) since a refused password paused the periodic sync; it
    // may be empty.
    BackgroundSync(QObject* parent, SyncFunction sync, SyncTimings timings = {},
                   std::function<QByteArray()> setupStamp = {});
    ~BackgroundSync() override;

    // The first sync after startDelayMs, the periodic ones after it.
    void start();
    // The program wrote the data folder: a sync follows changeDelayMs later,
    // or right after the one running. While failures back off, or after a
    // refused password, the change waits for the next attempt.
    void dataChanged();
    // The user asks: a sync now (or right after the one running), whatever
    // the back-off or a refused password said.
    void syncNow();
    // Asks a running sync to stop and waits for it, quitWaitMs at most; no
    // sync starts afterwards. Called before the program ends.
    void stopForQuit();

    bool running() const { return thread_ != nullptr; }
    // True while a refused password holds the periodic sync.
    bool pausedByPassword() const { return pausedByPassword_; }
    // The wait before the next periodic attempt, in ms.
    int currentIntervalMs() const { return interval_; }
    // "Last sync 14:05: 2 sent, 1 received", "Last sync 14:05 failed: ...",
    // or empty before the first sync has ended.
    QString statusLine() const;
    // True when a sync ended less than ms ago.
    bool endedWithinMs(int ms) const { return sinceEnd_.isValid() && !sinceEnd_.hasExpired(ms); }

    // The current background sync, when there is one.
    static BackgroundSync* current();

  signals:
    // A sync ended; statusLine() tells how.
    void syncEnded();

  private:
    struct Run;
    void periodicAttempt();
    void launch();
    void ended();
    void scheduleNext(int ms);
    void notifyFailure(const SyncOutcome& outcome);

    SyncFunction sync_;
    SyncTimings timings_;
    std::function<QByteArray()> setupStamp_;
    QByteArray pausedStamp_;
    QTimer* next_;
    QTimer* change_;
    QThread* thread_ = nullptr;
    std::shared_ptr<Run> run_;
    bool again_ = false;
    bool quitting_ = false;
    bool pausedByPassword_ = false;
    bool failureShown_ = false;
    int failures_ = 0;
    int interval_ = 0;
    QDateTime lastEnd_;
    QElapsedTimer sinceEnd_;
    SyncOutcome last_;
    bool haveLast_ = false;
};

// Says that the program wrote the data folder (a save, a trash, a drag, a
// group move, a global change): the background sync, when there is one,
// follows.
void DataWritten();

} // namespace tw
