// The user's settings of the sync with an address book server: a small file
// of its own in the user's configuration folder
// ($XDG_CONFIG_HOME/tarnwick-contacts/sync.conf), apart from "Dial.ini",
// whose 36 bytes stay as they are. One "key=value" a line, UTF-8. There is
// no password here: it lives in the desktop's keyring alone.
#pragma once

#include "storage/FileResult.h"

#include <QString>

namespace tw {

struct SyncSettings {
    // Where the user set sync up (https://dav.example.org/).
    QString serverUrl;
    QString userName;
    // The address book synced, and its name as the server shows it.
    QString bookUrl;
    QString bookName;
    // The group (1 to 100) that receives cards made elsewhere.
    int incomingGroup = 100;
    bool enabled = false;
    // The data folder the book is synced with: the one the program showed
    // at set-up. Empty: whichever folder the program shows.
    QString dataFolder;

    bool operator==(const SyncSettings&) const = default;
};

// Why the settings cannot be kept (a whole sentence), or empty when they can:
// the addresses must be http or https URLs with a host (the book's may be
// empty before set-up finds it), the user name and book name must be one line
// without control characters, the incoming group 1 to 100. An enabled sync
// needs a server, a user and a book.
QString SyncSettingsProblem(const SyncSettings& s);

// Why the data folder `shown` is not synced with these settings (they were
// set up for another one), or empty when it is. One book stays with one
// folder: the private data and the shared data never flow into each other
// through the server.
QString SyncFolderProblem(const SyncSettings& s, const QString& shown);

// $XDG_CONFIG_HOME (or ~/.config) + "/tarnwick-contacts/sync.conf".
QString SyncSettingsPath();

// The settings at path: defaults (not enabled) when there is no file; the
// failure when it cannot be read or holds a bad value (a message names the
// key and the line).
Result<SyncSettings> ReadSyncSettings(const QString& path);

// Replaces the file at path atomically (creating its folder; the file is
// the user's alone, mode 0600); bad settings are refused with
// SyncSettingsProblem and nothing is written.
Status WriteSyncSettings(const QString& path, const SyncSettings& s);

} // namespace tw
