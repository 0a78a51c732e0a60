// Starts the background sync of the running program when sync is set up:
// reads the settings file, and for each sync the settings again and the
// password from the keyring (on the sync's own thread), then hands them to
// the sync engine.
#pragma once

#include "forms/main/BackgroundSync.h"
#include "storage/SyncSettings.h"

#include <QString>
#include <atomic>
#include <functional>

namespace tw {

class MainWindow;

// One two-way sync of the data folder with the book of the settings, by the
// user and the password given; stops soon, files whole, once *stop is true.
using SyncEngine =
    std::function<SyncOutcome(const QString& dataFolder, const SyncSettings& settings,
                              const QString& password, const std::atomic<bool>* stop)>;

// The window's background sync, started, when the settings at settingsPath
// say sync is on; null (and nothing started) when they do not or cannot be
// read.
BackgroundSync* StartBackgroundSync(MainWindow& window, SyncEngine engine,
                                    const QString& settingsPath, SyncTimings timings = {});

// One sync as the background runs it: the settings read again (sync turned
// off meanwhile, or settings that cannot be read, end it before the network),
// the password from the keyring (none there counts as refused), then the
// engine.
SyncOutcome SyncWithStoredSettings(const SyncEngine& engine, const QString& settingsPath,
                                   const QString& dataFolder, const std::atomic<bool>* stop);

} // namespace tw
