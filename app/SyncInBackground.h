// Starts the background sync of the running program when sync is set up:
// reads the settings file, and for each sync the settings again and the
// password from the keyring (on the sync's own thread), then hands them to
// the sync engine.
#pragma once

#include "forms/main/BackgroundSync.h"
#include "storage/SyncSettings.h"

#include <QString>

class QObject;
#include <atomic>
#include <functional>

namespace tw {

class MainWindow;

// One two-way sync of the data folder with the book of the settings, by the
// user and the password given; stops soon, files whole, once *stop is true.
using SyncEngine =
    std::function<SyncOutcome(const QString& dataFolder, const SyncSettings& settings,
                              const QString& password, const std::atomic<bool>* stop)>;

// Follows the sync settings at settingsPath while the program runs: the
// window's background sync starts when they say sync is on (at once, or when
// sync is set up later) and ends when sync is turned off. The settings file
// is looked at every pollMs. The follower is a child of the window.
QObject* FollowSyncSettings(MainWindow& window, SyncEngine engine, const QString& settingsPath,
                            SyncTimings timings = {}, int pollMs = 2000);

// One sync as the background runs it: the settings read again (sync turned
// off meanwhile, or settings that cannot be read, end it before the network),
// the password from the keyring (none there counts as refused), then the
// engine.
SyncOutcome SyncWithStoredSettings(const SyncEngine& engine, const QString& settingsPath,
                                   const QString& dataFolder, const std::atomic<bool>* stop);

} // namespace tw
