/*
 * Handles `--sync-setup`: reads and checks its options, reads a password from a terminal with echo
 * off or from a line of input, and sets sync up or turns it off. RunSyncSetup finds or creates the
 * address book through a FindAddressBook (DavAddressBookFinder asks the server), keeps the
 * password in the keyring and then writes the settings through a SyncSettingsStore.
 * FileSyncSettings is that store over the settings file. The keyring and the settings file are
 * kept in step: a failed save puts the keyring back as it was, and `--off` forgets the password
 * before it removes the settings.
 */
#include "app/SyncSetup.h"
#include "storage/SyncSettings.h"
#include "sync/CardDav.h"

#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringDecoder>
#include <QUrl>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace tw {

namespace {

// A password longer than this is a file read by mistake, not a password.
constexpr qsizetype kMaxPasswordBytes = 4096;

bool IsLocalHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Why `text` is not a server address to sync with; empty when it is one. The
// address itself is never repeated: it might hold a password.
QString CheckServer(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("the server is an address such as https://dav.example.org/");
    if (!url.userInfo().isEmpty())
        return QStringLiteral(
            "the server's address holds a user name or a password: give the user with --user "
            "and the password when asked");
    if (scheme == QLatin1String("http") && !IsLocalHost(url.host()))
        return QStringLiteral(
            "http:// would send the password unencrypted: use https:// (http:// only to this "
            "machine)");
    return {};
}

// Control characters (tab, newline) and format characters (invisible ones such as zero-width
// marks) both count.
bool HasControl(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

// "--name value" or "--name=value": true when args[i] is that option, with
// the value in `out` (moving i past it).
bool TakeValue(const QStringList& args, qsizetype& i, QLatin1String name,
               std::optional<QString>& out, QString& error) {
    // Returns true whenever args[i] is this option, even when it also sets an error, so the caller
    // has to check `error`. "--user bob" moves i onto "bob"; "--user=bob" leaves i alone. The '='
    // in the prefix test keeps "--username" from matching "--user".
    const QString& arg = args[i];
    QString value;
    if (arg == name) {
        if (i + 1 >= args.size()) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return true;
        }
        value = args[++i];
    } else if (arg.startsWith(name + QLatin1Char('='))) {
        value = arg.mid(name.size() + 1);
    } else {
        return false;
    }
    // A second occurrence sets the error but still overwrites the value; the caller's loop stops
    // because the error is no longer empty.
    if (out) error = QStringLiteral("%1 is given twice").arg(name);
    out = value;
    return true;
}

} // namespace

bool AsksForSyncSetup(const QStringList& args) {
    // Starts at 1 to skip the program's name. Only the presence of the option is checked here;
    // ParseSyncSetup checks its arguments.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--sync-setup") ||
            args[i].startsWith(QLatin1String("--sync-setup=")))
            return true;
    return false;
}

namespace {

// The arguments as given, before they are checked.
struct SetupArgs {
    // Empty optionals mean that the option was not given, which is different from an option given
    // with an empty value.
    std::optional<QString> server, user, collection, group;
    bool off = false;
    bool passwordStdin = false;
};

// Reads the arguments into a; why they cannot be read, or empty.
QString ReadSetupArgs(const QStringList& args, SetupArgs& a) {
    QString error;
    std::optional<QString>& server = a.server;
    std::optional<QString>& user = a.user;
    std::optional<QString>& collection = a.collection;
    std::optional<QString>& group = a.group;
    bool& off = a.off;
    bool& passwordStdin = a.passwordStdin;
    // The loop stops at the first error, so only one error is reported.
    for (qsizetype i = 1; i < args.size() && error.isEmpty(); ++i) {
        const QString& arg = args[i];
        // "--off" has to be tested before the general "--sync-setup VALUE" case below; otherwise
        // it would be refused as an option standing where the address should be.
        if (arg == QLatin1String("--sync-setup") && i + 1 < args.size() &&
            args[i + 1] == QLatin1String("--off")) {
            if (server || off) error = QStringLiteral("--sync-setup is given twice");
            off = true;
            ++i;
        } else if (arg == QLatin1String("--password-stdin")) {
            if (passwordStdin) error = QStringLiteral("--password-stdin is given twice");
            passwordStdin = true;
        } else if (arg == QLatin1String("--sync-setup") &&
                   (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--")))) {
            error = QStringLiteral("--sync-setup needs the server's address, or --off");
        } else if (TakeValue(args, i, QLatin1String("--sync-setup"), server, error)) {
            if (off) error = QStringLiteral("--sync-setup is given twice");
        } else if (!TakeValue(args, i, QLatin1String("--user"), user, error) &&
                   !TakeValue(args, i, QLatin1String("--collection"), collection, error) &&
                   !TakeValue(args, i, QLatin1String("--incoming-group"), group, error)) {
            // Neither is repeated whole: a password typed by mistake on the
            // command line goes no further.
            error =
                arg.startsWith(QLatin1Char('-'))
                    ? QStringLiteral("unknown option %1").arg(arg.section(QLatin1Char('='), 0, 0))
                    : QStringLiteral("unexpected argument; the password is asked for, never "
                                     "given on the command line");
        }
    }
    return error;
}

} // namespace

// r.options is set only when r.error stays empty, so callers can rely on one or the other.
SyncSetupParse ParseSyncSetup(const QStringList& args) {
    SyncSetupParse r;
    SetupArgs a;
    r.error = ReadSetupArgs(args, a);
    const std::optional<QString>& server = a.server;
    const std::optional<QString>& user = a.user;
    const std::optional<QString>& collection = a.collection;
    const std::optional<QString>& group = a.group;
    const bool off = a.off;
    const bool passwordStdin = a.passwordStdin;
    if (!r.error.isEmpty()) return r;
    SyncSetupOptions o;
    if (off) {
        // "--off" allows no other option, not even --password-stdin.
        if (user || collection || group || passwordStdin)
            r.error = QStringLiteral("--sync-setup --off goes alone");
        else
            o.off = true;
        if (r.error.isEmpty()) r.options = o;
        return r;
    }
    if (!server) {
        r.error = QStringLiteral("--sync-setup needs the server's address, or --off");
        return r;
    }
    if (const QString why = CheckServer(*server); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    if (!user || user->isEmpty() || HasControl(*user)) {
        r.error = QStringLiteral("--sync-setup needs the user's name on the server: --user NAME");
        return r;
    }
    // A name that is only blanks is refused, while one that has words keeps its blanks as given.
    if (collection && (collection->trimmed().isEmpty() || HasControl(*collection))) {
        r.error = QStringLiteral("--collection needs the address book's name");
        return r;
    }
    if (group) {
        bool ok = false;
        // toInt fails on "abc" or "5x". "0" and "101" parse but fall outside 1–100.
        const int n = group->toInt(&ok);
        if (!ok || n < 1 || n > 100) {
            r.error = QStringLiteral("--incoming-group takes a group from 1 to 100");
            return r;
        }
        o.incomingGroup = n;
    }
    o.server = *server;
    o.user = *user;
    if (collection) o.collection = *collection;
    o.passwordStdin = passwordStdin;
    r.options = o;
    return r;
}

// The address book is found (or created) first, so a wrong password or server leaves the keyring
// and the settings untouched. The old password is read before the new one is stored, so a failed
// save can put the old one back.
SetupOutcome RunSyncSetup(const SyncSetupOptions& options, const QString& password,
                          const FindAddressBook& find, SyncSettingsStore& settings) {
    SetupOutcome out;
    Keyring* keyring = services().keyring;
    if (!keyring) {
        out.errors << QStringLiteral("no keyring to keep the password in");
        return out;
    }
    const Result<BookChoice> book =
        find(SetupRequest{options.server, options.user, password, options.collection});
    if (!book) {
        out.errors << QStringLiteral("the address book could not be set up: ") +
                          book.error().reason;
        return out;
    }
    // What was set up before: its password goes once the new one is in.
    const Result<std::optional<SyncAccountSettings>> before = settings.load();
    const QString account = KeyringAccount(options.user, options.server);
    QString why;
    const std::optional<QString> previous = keyring->read(account, &why);
    // A failed keyring read leaves a reason, while an absent entry leaves none; only the failure
    // stops the set-up here.
    if (!why.isEmpty()) {
        out.errors << QStringLiteral("the keyring could not be asked: ") + why;
        return out;
    }
    if (!keyring->store(account, password, &why)) {
        out.errors << QStringLiteral("the password could not be put into the keyring: ") + why;
        return out;
    }
    const SyncAccountSettings s{options.server, options.user, book->url, book->displayName,
                                options.incomingGroup};
    if (const Status saved = settings.save(s); !saved) {
        out.errors << QStringLiteral("the sync settings could not be saved: ") +
                          saved.error().reason;
        // Undoes the store: the earlier password comes back, or the entry made just now is removed
        // when there was none.
        const bool undone =
            previous ? keyring->store(account, *previous, &why) : keyring->remove(account, &why);
        if (!undone) out.errors << QStringLiteral("the keyring keeps the new password: ") + why;
        return out;
    }
    // Only a different account's password is removed: set up again with the same user and server,
    // the account has just been overwritten. If `before` could not be read, nothing is removed.
    if (before && *before) {
        const QString old = KeyringAccount((*before)->user, (*before)->server);
        if (old != account && !keyring->remove(old, &why))
            out.errors
                << QStringLiteral("the password of %1 could not be forgotten: %2").arg(old, why);
    }
    out.report << QStringLiteral("Sync is set up with the address book \"%1\"%2 of %3.")
                      .arg(book->displayName,
                           book->created ? QStringLiteral(", made for it,") : QString(), account);
    out.report << QStringLiteral("Cards made elsewhere go to group %1.").arg(options.incomingGroup);
    return out;
}

// Three cases: settings that cannot be read are removed while a warning says a password may be
// left; no settings at all is reported as "not set up"; otherwise the password goes first and the
// settings only after it.
SetupOutcome TurnSyncOff(SyncSettingsStore& settings) {
    SetupOutcome out;
    const Result<std::optional<SyncAccountSettings>> current = settings.load();
    if (!current) {
        // The account cannot be known: the settings go, and the user learns
        // that a password may be left.
        out.errors << QStringLiteral("the sync settings could not be read (%1); a password kept "
                                     "for the server stays in the keyring")
                          .arg(current.error().reason);
    } else if (!*current) {
        if (const Status gone = settings.remove(); !gone)
            out.errors << QStringLiteral("the sync settings could not be removed: ") +
                              gone.error().reason;
        else
            out.report << QStringLiteral("Sync was not set up.");
        return out;
    } else {
        Keyring* keyring = services().keyring;
        const QString account = KeyringAccount((*current)->user, (*current)->server);
        // Preset so that the message has a reason when there is no keyring at all.
        QString why = QStringLiteral("no keyring");
        if (!keyring || !keyring->remove(account, &why)) {
            // Kept, so that --off can be tried again once the keyring answers.
            out.errors << QStringLiteral("the password could not be forgotten: %1; sync stays "
                                         "set up")
                              .arg(why);
            return out;
        }
    }
    if (const Status gone = settings.remove(); !gone) {
        out.errors << QStringLiteral("the sync settings could not be removed: ") +
                          gone.error().reason;
        return out;
    }
    out.report << QStringLiteral("Sync is off; the password is forgotten.");
    return out;
}

// Reads one byte at a time, so nothing beyond the line end is taken from the descriptor. EINTR is
// retried, and end of input ends the line like '\n' does.
std::optional<QString> ReadPasswordLine(int fd, QString* error) {
    QByteArray bytes;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = QStringLiteral("the password could not be read: ") +
                     QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0 || c == '\n') break;
        // Checked before the append, so at most kMaxPasswordBytes bytes are kept; the buffer is
        // zeroed before the function returns.
        if (bytes.size() >= kMaxPasswordBytes) {
            bytes.fill('\0');
            *error = QStringLiteral("the password is longer than %1 bytes").arg(kMaxPasswordBytes);
            return std::nullopt;
        }
        bytes.append(c);
    }
    // Drops the '\r' of a line that ends in "\r\n", so a password piped from a file with such line
    // ends has no stray character.
    if (bytes.endsWith('\r')) bytes.chop(1);
    // Stateless makes the decoder judge this buffer alone; invalid UTF-8 shows up in hasError
    // instead of passing silently.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString password = utf8.decode(bytes);
    const bool bad = utf8.hasError();
    bytes.fill('\0');
    if (bad) {
        *error = QStringLiteral("the password is not UTF-8 text");
        return std::nullopt;
    }
    if (password.isEmpty()) {
        *error = QStringLiteral("the password is empty");
        return std::nullopt;
    }
    return password;
}

namespace {

// The terminal as it was before the echo went off, for the signal handler.
int g_ttyFd = -1;
// A copy for the handler, which can reach only global state; g_ttyFd of -1 means that no echo is
// off.
termios g_ttySaved{};
// The signals that end or stop the process while it waits for the password.
constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// Turns the echo back on and ends the line, then restores the default action and raises the signal
// again, so the process ends (or stops, for SIGTSTP) as it would have anyway, but with a working
// terminal.
extern "C" void RestoreTerminalAndRaise(int sig) {
    if (g_ttyFd >= 0) ::tcsetattr(g_ttyFd, TCSAFLUSH, &g_ttySaved);
    static const char newline = '\n';
    if (g_ttyFd >= 0) (void)!::write(g_ttyFd, &newline, 1);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

std::optional<QString> AskPasswordOnTerminal(int ttyFd, const QByteArray& prompt, QString* error) {
    termios saved{};
    // tcgetattr fails when ttyFd is not a terminal, which is why the message points to
    // --password-stdin.
    if (::tcgetattr(ttyFd, &saved) != 0) {
        *error = QStringLiteral("there is no terminal to ask for the password on; give it on "
                                "standard input with --password-stdin");
        return std::nullopt;
    }
    (void)!::write(ttyFd, prompt.constData(), size_t(prompt.size()));
    // Set before the handlers are installed, so a signal that comes early still finds the
    // terminal's earlier state.
    g_ttySaved = saved;
    g_ttyFd = ttyFd;
    std::array<struct sigaction, kEndingSignals.size()> before{};
    struct sigaction restore {};
    restore.sa_handler = RestoreTerminalAndRaise;
    sigemptyset(&restore.sa_mask);
    // The earlier actions are saved so that they come back once the password has been read.
    for (size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &restore, &before[i]);
    termios quiet = saved;
    // Only the echo flags are cleared; ICANON stays set, so the terminal's line editing still
    // works and read returns once Enter is pressed.
    quiet.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
    ::tcsetattr(ttyFd, TCSAFLUSH, &quiet);
    std::optional<QString> password = ReadPasswordLine(ttyFd, error);
    ::tcsetattr(ttyFd, TCSAFLUSH, &saved);
    // The handlers are restored only after the terminal is, so a signal between the two steps
    // still finds a usable state.
    for (size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &before[i], nullptr);
    g_ttyFd = -1;
    // The Enter of the password was not echoed either.
    (void)!::write(ttyFd, "\n", 1);
    return password;
}

FindAddressBook DavAddressBookFinder() {
    // Takes the first book whose display name or last path segment equals the collection name: for
    // "/dav/alice/contacts/" the segment at -2 is "contacts", since the path ends in '/'. When no
    // book matches, one is created under that name and marked as created.
    return [](const SetupRequest& r) -> Result<BookChoice> {
        dav::Account account;
        account.server = QUrl(r.server);
        account.user = r.user;
        account.password = r.password;
        dav::Client client(account);
        const auto books = client.addressBooks();
        // The error carries no path: it comes from the server, not from a file.
        if (!books) return FileError::Because({}, books.error().message);
        for (const dav::AddressBook& b : *books) {
            const QString segment = b.url.path().section(QLatin1Char('/'), -2, -2);
            if (b.displayName == r.collection || segment == r.collection)
                return BookChoice{b.url.toString(),
                                  b.displayName.isEmpty() ? segment : b.displayName, false};
        }
        const auto made = client.createAddressBook(r.collection);
        if (!made) return FileError::Because({}, made.error().message);
        return BookChoice{made->url.toString(), r.collection, true};
    };
}

FileSyncSettings::FileSyncSettings(QString path, QString dataFolder)
    : path_(std::move(path)), dataFolder_(std::move(dataFolder)) {}

Result<std::optional<SyncAccountSettings>> FileSyncSettings::load() {
    // A missing file means that nothing is set up, which is not an error; the same holds for
    // settings that are turned off.
    if (!QFileInfo::exists(path_)) return std::optional<SyncAccountSettings>();
    const Result<SyncSettings> read = ReadSyncSettings(path_);
    if (!read) return read.error();
    if (!read->enabled) return std::optional<SyncAccountSettings>();
    return std::optional<SyncAccountSettings>(SyncAccountSettings{
        read->serverUrl, read->userName, read->bookUrl, read->bookName, read->incomingGroup});
}

Status FileSyncSettings::save(const SyncAccountSettings& a) {
    SyncSettings s;
    s.serverUrl = a.server;
    s.userName = a.user;
    s.bookUrl = a.addressBookUrl;
    s.bookName = a.addressBookName;
    s.incomingGroup = a.incomingGroup;
    s.enabled = true;
    // The settings record the data folder they were set up for, the one given to the constructor.
    s.dataFolder = dataFolder_;
    return WriteSyncSettings(path_, s);
}

Status FileSyncSettings::remove() {
    // A file that is already gone counts as removed, so turning sync off twice succeeds.
    if (!QFileInfo::exists(path_) || QFile::remove(path_)) return {};
    return FileError::Because(path_, QStringLiteral("it could not be removed"));
}

} // namespace tw
