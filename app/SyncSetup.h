// `--sync-setup`: choosing the CardDAV server and address book to sync with,
// once, from the command line. The password goes to the desktop's keyring
// (services().keyring), the other settings to the per-user sync settings;
// finding the address book on the server and keeping the settings are handed
// in, so the flow runs the same against a real server and in a test.
#pragma once

#include "storage/FileResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tw {

// The address book used when --collection names none.
inline constexpr const char kDefaultAddressBookName[] = "Tarnwick Contacts";

inline constexpr const char kSyncSetupUsage[] =
    "usage: tarnwick-contacts --sync-setup URL --user NAME [--collection NAME]\n"
    "                         [--incoming-group N] [--password-stdin]\n"
    "       tarnwick-contacts --sync-setup --off\n";

// The command line of --sync-setup as understood.
struct SyncSetupOptions {
    // --sync-setup --off: stop syncing and forget the password.
    bool off = false;
    // The server's address as given (http or https, no user or password in it).
    QString server;
    QString user;
    // The address book's display name or the last segment of its path.
    QString collection = QLatin1String(kDefaultAddressBookName);
    // The group (1 to 100) that receives cards made elsewhere.
    int incomingGroup = 100;
    // Read the password as one line of standard input instead of asking on
    // the terminal.
    bool passwordStdin = false;
};

struct SyncSetupParse {
    std::optional<SyncSetupOptions> options;
    // Why the command line was refused, in a sentence; empty when it was not.
    QString error;
};

// True when the command line asks for --sync-setup at all.
bool AsksForSyncSetup(const QStringList& args);
// Reads the arguments after the program's name. Every option once; nothing
// else beside --sync-setup.
SyncSetupParse ParseSyncSetup(const QStringList& args);

// What the server is asked for: the address book named `collection` of
// `user`, made when the user has none of that name.
struct SetupRequest {
    QString server;
    QString user;
    QString password;
    QString collection;
};

// The address book found, or made, on the server.
struct BookChoice {
    // The full address of the address book collection.
    QString url;
    // Its display name on the server.
    QString displayName;
    // True when the server had none of that name and it was made.
    bool created = false;
};

// Finds (or makes) the address book: discovery, authentication and MKCOL.
// A failure says why in `reason` (the password never appears in it).
using FindAddressBook = std::function<Result<BookChoice>(const SetupRequest&)>;

// The per-user settings of the sync, as --sync-setup writes them.
struct SyncAccountSettings {
    QString server;
    QString user;
    QString addressBookUrl;
    QString addressBookName;
    int incomingGroup = 100;
};

// Where the sync settings live: one small per-user file, written atomically.
class SyncSettingsStore {
  public:
    virtual ~SyncSettingsStore() = default;
    // The settings; nothing when sync is not set up.
    virtual Result<std::optional<SyncAccountSettings>> load() = 0;
    // Writes the settings, replacing the ones before.
    virtual Status save(const SyncAccountSettings& settings) = 0;
    // Removes the settings; done also when there were none.
    virtual Status remove() = 0;
};

// What a run of the command said: report lines for standard output, error
// lines for standard error.
struct SetupOutcome {
    QStringList report;
    QStringList errors;
    int exitCode() const { return errors.isEmpty() ? 0 : 1; }
};

// Sets up the sync with `password`: asks `find` for the address book, then
// files the password in the keyring under KeyringAccount(user, server) and
// saves the settings. Nothing is kept when a step fails: the keyring then
// holds what it held before. A password of another account set up before is
// forgotten once the new one is in place.
SetupOutcome RunSyncSetup(const SyncSetupOptions& options, const QString& password,
                          const FindAddressBook& find, SyncSettingsStore& settings);

// --sync-setup --off: forgets the password of the account set up, then the
// settings.
SetupOutcome TurnSyncOff(SyncSettingsStore& settings);

// The password as one line read from `fd` (up to a newline or the end of the
// input, without the line end); nothing with the reason in *error when it is
// empty, too long or not UTF-8 text.
std::optional<QString> ReadPasswordLine(int fd, QString* error);

// Asks for the password on the terminal `ttyFd`: writes `prompt`, reads one
// line with the echo off, and puts the terminal back as it was, also when
// the program is interrupted (Ctrl-C) or ended by a signal meanwhile.
std::optional<QString> AskPasswordOnTerminal(int ttyFd, const QByteArray& prompt, QString* error);

// The address book on the server, through the CardDAV client: the user's
// address books are found (the well-known address, the principal, the home
// set); the one whose name or last path segment is the request's collection
// is taken, and made (extended MKCOL) when there is none.
FindAddressBook DavAddressBookFinder();

// The settings in the user's "sync.conf" (storage/SyncSettings).
class FileSyncSettings : public SyncSettingsStore {
  public:
    // The file at path (SyncSettingsPath() in the program); what it saves is
    // for the data folder given (empty: whichever the program shows).
    explicit FileSyncSettings(QString path, QString dataFolder = {});
    Result<std::optional<SyncAccountSettings>> load() override;
    Status save(const SyncAccountSettings& settings) override;
    Status remove() override;

  private:
    QString path_;
    QString dataFolder_;
};

} // namespace tw
