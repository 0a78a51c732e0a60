#include "app/SyncInBackground.h"

#include "forms/main/MainWindow.h"
#include "platform/Platform.h"

#include <QFileInfo>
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

BackgroundSync* StartBackgroundSync(MainWindow& window, SyncEngine engine,
                                    const QString& settingsPath, SyncTimings timings) {
    const Result<SyncSettings> settings = ReadSyncSettings(settingsPath);
    if (!settings || !settings->enabled) return nullptr;
    auto* sync = new BackgroundSync(
        &window,
        [engine = std::move(engine), settingsPath](const QString& folder,
                                                   const std::atomic<bool>* stop) {
            return SyncWithStoredSettings(engine, settingsPath, folder, stop);
        },
        timings,
        // A new set-up (also a new password) writes the settings file again.
        [settingsPath] {
            const QFileInfo f(settingsPath);
            return QByteArray::number(f.lastModified().toMSecsSinceEpoch()) + ' ' +
                   QByteArray::number(f.size());
        });
    window.setBackgroundSync(sync);
    sync->start();
    return sync;
}

} // namespace tw
