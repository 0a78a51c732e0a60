#include "app/SyncInBackground.h"

#include "forms/main/MainWindow.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QTimer>
#include <utility>

namespace tw {

namespace {

SyncOutcome Refusal(const QString& why) {
    SyncOutcome o;
    o.authRefused = true;
    o.failureMessage = why;
    return o;
}

} // namespace

SyncOutcome SyncWithStoredSettings(const SyncEngine& engine, const QString& settingsPath,
                                   const QString& dataFolder, const std::atomic<bool>* stop) {
    const Result<SyncSettings> settings = ReadSyncSettings(settingsPath);
    if (!settings) {
        SyncOutcome o;
        o.failureMessage =
            QStringLiteral("The sync settings cannot be read: %1.").arg(settings.error().reason);
        return o;
    }
    // Turned off while the program runs: nothing more until set up again.
    if (!settings->enabled) return Refusal(QStringLiteral("Sync has been turned off."));
    // Set up for the other data folder (the options switched between the
    // private and the shared data): held until set up again.
    if (const QString other = SyncFolderProblem(*settings, dataFolder); !other.isEmpty())
        return Refusal(other);
    Keyring* keyring = services().keyring;
    const QString account = KeyringAccount(settings->userName, settings->serverUrl);
    QString why;
    const std::optional<QString> password =
        keyring ? keyring->read(account, &why) : std::optional<QString>();
    if (!password) {
        if (keyring && why.isEmpty())
            return Refusal(QStringLiteral("The keyring holds no password for %1.").arg(account));
        SyncOutcome o;
        o.failureMessage = QStringLiteral("The keyring could not be asked for the password: %1")
                               .arg(keyring ? why : QStringLiteral("there is no keyring"));
        return o;
    }
    return engine(dataFolder, *settings, *password, stop);
}

namespace {

// Changes whenever the settings file is written again (a new set-up, a new
// password, sync turned off or on).
QByteArray SettingsStamp(const QString& path) {
    const QFileInfo f(path);
    if (!f.exists()) return QByteArrayLiteral("none");
    return QByteArray::number(f.lastModified().toMSecsSinceEpoch()) + ' ' +
           QByteArray::number(f.size());
}

class SettingsFollower : public QObject {
  public:
    SettingsFollower(MainWindow& window, SyncEngine engine, QString settingsPath,
                     SyncTimings timings, int pollMs)
        : QObject(&window), window_(window), engine_(std::move(engine)),
          path_(std::move(settingsPath)), timings_(timings) {
        setObjectName(QStringLiteral("SyncSettingsFollower"));
        auto* poll = new QTimer(this);
        poll->setInterval(pollMs);
        connect(poll, &QTimer::timeout, this, &SettingsFollower::look);
        poll->start();
        look();
    }

  private:
    void look() {
        const QByteArray stamp = SettingsStamp(path_);
        if (stamp == stamp_) return;
        stamp_ = stamp;
        const Result<SyncSettings> settings = ReadSyncSettings(path_);
        const bool on = settings && settings->enabled;
        BackgroundSync* running = window_.backgroundSync();
        if (on && !running) {
            start();
        } else if (!on && running) {
            // Turned off (or the file is gone): the tray forgets the sync.
            // A sync under way reads the settings before the network, and
            // one already past that is asked to stop.
            window_.setBackgroundSync(nullptr);
            running->stopForQuit();
            running->deleteLater();
        }
    }

    void start() {
        auto* sync = new BackgroundSync(
            &window_,
            [engine = engine_, path = path_](const QString& folder, const std::atomic<bool>* stop) {
                return SyncWithStoredSettings(engine, path, folder, stop);
            },
            timings_, [path = path_] { return SettingsStamp(path); });
        window_.setBackgroundSync(sync);
        sync->start();
    }

    MainWindow& window_;
    SyncEngine engine_;
    QString path_;
    SyncTimings timings_;
    QByteArray stamp_;
};

} // namespace

QObject* FollowSyncSettings(MainWindow& window, SyncEngine engine, const QString& settingsPath,
                            SyncTimings timings, int pollMs) {
    return new SettingsFollower(window, std::move(engine), settingsPath, timings, pollMs);
}

} // namespace tw
