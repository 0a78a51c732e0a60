#include "forms/main/BackgroundSync.h"

#include "model/AppState.h"
#include "platform/Platform.h"

#include <QThread>
#include <algorithm>
#include <utility>

namespace tw {

namespace {

BackgroundSync* g_current = nullptr;

QDateTime Now() {
    if (const Clock* clock = services().clock) return clock->now();
    return QDateTime::currentDateTime();
}

} // namespace

// What a worker shares with the window: the worker writes the outcome before
// it ends, the window reads it once the thread's finished signal arrives.
struct BackgroundSync::Run {
    std::atomic<bool> stop{false};
    SyncOutcome outcome;
};

BackgroundSync::BackgroundSync(QObject* parent, SyncFunction sync, SyncTimings timings,
                               std::function<QByteArray()> setupStamp)
    : QObject(parent), sync_(std::move(sync)), timings_(timings),
      setupStamp_(std::move(setupStamp)), next_(new QTimer(this)), change_(new QTimer(this)),
      interval_(timings.periodMs) {
    setObjectName(QStringLiteral("BackgroundSync"));
    next_->setObjectName(QStringLiteral("syncTimer"));
    next_->setSingleShot(true);
    connect(next_, &QTimer::timeout, this, &BackgroundSync::periodicAttempt);
    change_->setObjectName(QStringLiteral("syncAfterChangeTimer"));
    change_->setSingleShot(true);
    change_->setInterval(timings.changeDelayMs);
    connect(change_, &QTimer::timeout, this, &BackgroundSync::launch);
    // The newest one is the program's (sync turned off and on again).
    g_current = this;
}

BackgroundSync::~BackgroundSync() {
    if (g_current == this) g_current = nullptr;
    stopForQuit();
}

BackgroundSync* BackgroundSync::current() {
    return g_current;
}

void BackgroundSync::start() {
    scheduleNext(timings_.startDelayMs);
}

void BackgroundSync::scheduleNext(int ms) {
    if (quitting_) return;
    next_->start(std::max(ms, 0));
}

void BackgroundSync::periodicAttempt() {
    if (pausedByPassword_) {
        // Only a new set-up (new settings or a new password) lets the timer
        // try again; "Sync now" always does.
        if (!setupStamp_ || setupStamp_() == pausedStamp_) {
            scheduleNext(timings_.periodMs);
            return;
        }
        pausedByPassword_ = false;
        failures_ = 0;
        interval_ = timings_.periodMs;
    }
    launch();
}

void BackgroundSync::dataChanged() {
    if (quitting_) return;
    if (running()) {
        again_ = true;
        return;
    }
    // After failures the change waits for the next attempt of the back-off:
    // no retry storm while the server is away or refuses the password.
    if (pausedByPassword_ || failures_ > 0) return;
    if (!change_->isActive()) change_->start();
}

void BackgroundSync::syncNow() {
    if (quitting_) return;
    pausedByPassword_ = false;
    failures_ = 0;
    interval_ = timings_.periodMs;
    if (running()) {
        again_ = true;
        return;
    }
    launch();
}

void BackgroundSync::launch() {
    if (quitting_) return;
    if (running()) {
        again_ = true;
        return;
    }
    change_->stop();
    next_->stop();
    again_ = false;
    run_ = std::make_shared<Run>();
    thread_ = QThread::create([sync = sync_, folder = app().DataFolder, run = run_] {
        run->outcome = sync(folder, &run->stop);
    });
    thread_->setObjectName(QStringLiteral("sync"));
    connect(thread_, &QThread::finished, this, &BackgroundSync::ended);
    thread_->start();
}

void BackgroundSync::ended() {
    if (!thread_) return;
    thread_->wait();
    thread_->deleteLater();
    thread_ = nullptr;
    const SyncOutcome outcome = run_->outcome;
    run_.reset();
    sinceEnd_.start();
    if (quitting_) return;

    last_ = outcome;
    haveLast_ = true;
    lastEnd_ = Now();
    if (outcome.ok) {
        failures_ = 0;
        interval_ = timings_.periodMs;
        failureShown_ = false;
    } else if (outcome.busy) {
        // Another copy syncs this folder: not a failure; the next attempt
        // comes at the usual time.
    } else {
        ++failures_;
        const qint64 wait = qint64(timings_.periodMs) << std::min(failures_, 20);
        interval_ = int(std::min<qint64>(wait, std::max(timings_.maxBackoffMs, timings_.periodMs)));
        if (outcome.authRefused) {
            pausedByPassword_ = true;
            pausedStamp_ = setupStamp_ ? setupStamp_() : QByteArray();
        }
        if (!failureShown_) {
            failureShown_ = true;
            notifyFailure(outcome);
        }
    }
    emit syncEnded();
    if (quitting_) return; // a handler of syncEnded may end the program

    if (again_ && outcome.ok) {
        again_ = false;
        change_->start();
    }
    again_ = false;
    scheduleNext(interval_);
}

void BackgroundSync::notifyFailure(const SyncOutcome& outcome) {
    TrayIcon* tray = services().tray;
    if (!tray) return;
    QString text = outcome.failureMessage.isEmpty()
                       ? QStringLiteral("The sync with the address book server failed.")
                       : outcome.failureMessage;
    if (outcome.authRefused)
        text += QStringLiteral(" Syncing waits until the password is set again "
                               "(tarnwick-contacts --sync-setup) or \"Sync now\" is chosen.");
    else
        text += QStringLiteral(" The changes wait here and go with the next sync.");
    tray->showMessage(QStringLiteral("Tarnwick Contacts: sync failed"), text);
}

QString BackgroundSync::statusLine() const {
    if (!haveLast_) return running() ? QStringLiteral("Syncing...") : QString();
    const QDateTime now = Now();
    const QString when = lastEnd_.date() == now.date()
                             ? lastEnd_.toString(QStringLiteral("HH:mm"))
                             : lastEnd_.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (last_.ok)
        return QStringLiteral("Last sync %1: %2")
            .arg(when, last_.summary.isEmpty() ? QStringLiteral("done") : last_.summary);
    if (last_.busy)
        return QStringLiteral("Last sync %1: another copy of the program was syncing").arg(when);
    QString line = QStringLiteral("Last sync %1 failed: %2")
                       .arg(when, last_.failureMessage.isEmpty() ? QStringLiteral("no reason given")
                                                                 : last_.failureMessage);
    if (pausedByPassword_) line += QStringLiteral("\nSyncing waits for a new password.");
    return line;
}

void BackgroundSync::stopForQuit() {
    quitting_ = true;
    change_->stop();
    next_->stop();
    if (!thread_) return;
    run_->stop = true;
    QThread* t = thread_;
    thread_ = nullptr;
    disconnect(t, nullptr, this, nullptr);
    if (t->wait(timings_.quitWaitMs)) {
        delete t;
        return;
    }
    // Still inside a request: it ends on its own, with the files whole (they
    // are all replaced atomically); the thread's object goes with it.
    t->setParent(nullptr);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
}

void DataWritten() {
    if (BackgroundSync* s = BackgroundSync::current()) s->dataChanged();
}

} // namespace tw
