// Tarnwick Contacts: a telephone and address book with a modem dialler.
#include "app/DialRequests.h"
#include "app/StartUp.h"
#include "app/SyncCommand.h"
#include "app/SyncInBackground.h"
#include "app/SyncSetup.h"
#include "forms/main/MainWindow.h"
#include "model/AppState.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/UserDataFolder.h"
#include "rules/Exchange.h"
#include "rules/TelLink.h"
#include "storage/Folders.h"
#include "storage/LinkSettings.h"
#include "storage/SyncSettings.h"
#include "sync/SyncEngine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char kHelp[] =
    "Usage: tarnwick-contacts [--help | --version]\n"
    "       tarnwick-contacts tel:NUMBER | callto:NUMBER | --dial NUMBER\n"
    "       tarnwick-contacts --export-vcard FILE\n"
    "       tarnwick-contacts --import-vcard FILE --group N\n"
    "       tarnwick-contacts --sync\n"
    "       tarnwick-contacts --sync-setup URL --user NAME [--collection NAME]\n"
    "                         [--incoming-group N] [--password-stdin]\n"
    "       tarnwick-contacts --sync-setup --off\n"
    "\n"
    "Telephone and address book with a modem dialler. The program waits in\n"
    "the tray; starting it again brings the running copy forward.\n"
    "\n"
    "  tel:NUMBER, --dial NUMBER\n"
    "                         dial NUMBER through the modem in the running copy\n"
    "                         (started in the tray when none runs); a leading +\n"
    "                         becomes the international prefix, 00 unless\n"
    "                         Links.ini in the private data folder sets another\n"
    "  --export-vcard FILE    write every contact of the data folder to FILE as\n"
    "                         vCard 4.0, then exit\n"
    "  --import-vcard FILE    put the cards of FILE (vCard 2.1, 3.0 or 4.0) into\n"
    "  --group N              the empty slots of group N (1 to 100), then exit;\n"
    "                         no contact is ever overwritten\n"
    "  --sync-setup URL       sync with the CardDAV server at URL (https://, or\n"
    "                         http:// to this machine), then exit; the password\n"
    "                         is asked for without echo and kept in the desktop's\n"
    "                         keyring, never in a file\n"
    "  --user NAME            the user's name on the server\n"
    "  --collection NAME      the address book to sync with, by its name or the\n"
    "                         last segment of its path; made when the user has\n"
    "                         none of that name (default \"Tarnwick Contacts\")\n"
    "  --incoming-group N     the group (1 to 100) that receives cards made\n"
    "                         elsewhere (default 100)\n"
    "  --password-stdin       read the password as one line of standard input\n"
    "  --sync-setup --off     stop syncing and forget the password, then exit\n"
    "  --sync                 sync the data folder with the address book server\n"
    "                         set up by --sync-setup, both ways, once; says what\n"
    "                         was sent, received and removed, the conflicts kept\n"
    "                         and the cards that did not fit, then exits\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "The data folder is the one the program shows: the private data, or the\n"
    "shared data when the options choose it. Exit status: 0 when all went\n"
    "well, 1 when something is said on standard error, 2 for wrong options.\n";

constexpr int kUsageError = 2;

// The command line as understood.
struct Options {
    bool help = false;
    bool version = false;
    bool sync = false;
    std::optional<QString> exportFile;
    std::optional<QString> importFile;
    std::optional<QString> group;
    // A tel: or callto: link, or the number of --dial.
    std::optional<QString> dial;
    QString error;
};

// "--name value" or "--name=value"; true when arg is that option.
bool TakeValue(int argc, char** argv, int& i, std::string_view name, std::optional<QString>& out,
               QString& error) {
    const std::string_view arg = argv[i];
    QString value;
    if (arg == name) {
        if (i + 1 >= argc) {
            error = QStringLiteral("%1 needs a value").arg(QLatin1String(name.data()));
            return true;
        }
        value = QFile::decodeName(argv[++i]);
    } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
               arg[name.size()] == '=') {
        value = QFile::decodeName(argv[i] + name.size() + 1);
    } else {
        return false;
    }
    if (out) error = QStringLiteral("%1 is given twice").arg(QLatin1String(name.data()));
    out = value;
    return true;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc && o.error.isEmpty(); ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--sync") {
            if (o.sync) o.error = QStringLiteral("--sync is given twice");
            o.sync = true;
        } else if (tw::IsTelLink(QString::fromLocal8Bit(argv[i]))) {
            if (o.dial) o.error = QStringLiteral("one number at a time");
            o.dial = QString::fromLocal8Bit(argv[i]);
        } else if (!TakeValue(argc, argv, i, "--dial", o.dial, o.error) &&
                   !TakeValue(argc, argv, i, "--export-vcard", o.exportFile, o.error) &&
                   !TakeValue(argc, argv, i, "--import-vcard", o.importFile, o.error) &&
                   !TakeValue(argc, argv, i, "--group", o.group, o.error)) {
            o.error = QStringLiteral("unknown option %1").arg(QFile::decodeName(argv[i]));
        }
    }
    if (!o.error.isEmpty() || o.help || o.version) return o;
    if (o.sync && (o.dial || o.exportFile || o.importFile || o.group))
        o.error = QStringLiteral("--sync goes alone");
    else if (o.dial && (o.exportFile || o.importFile || o.group))
        o.error = QStringLiteral("a number to dial goes alone");
    else if (o.exportFile && (o.importFile || o.group))
        o.error = QStringLiteral("--export-vcard goes alone");
    else if (o.importFile && !o.group)
        o.error = QStringLiteral("--import-vcard needs --group N (1 to 100)");
    else if (o.group && !o.importFile)
        o.error = QStringLiteral("--group goes with --import-vcard");
    else if ((o.exportFile && o.exportFile->isEmpty()) || (o.importFile && o.importFile->isEmpty()))
        o.error = QStringLiteral("the file name is empty");
    return o;
}

// Each line after the prefix, with what a terminal would act on escaped: a
// message holds text from files and never ends a line or moves the cursor.
void PrintLines(std::FILE* to, const QStringList& lines, const char* prefix) {
    for (const QString& line : lines) {
        const QByteArray text = prefix + tw::ShownText(line, -1).toUtf8() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), to);
    }
}

// --export-vcard and --import-vcard: no window, only the services a command
// needs, with every message on standard error.
int RunExchange(int argc, char** argv, const Options& o) {
    int group = -1;
    if (o.group) {
        bool ok = false;
        group = o.group->toInt(&ok);
        if (!ok || group < 1 || group > tw::kGroupCount) {
            PrintLines(stderr,
                       {QStringLiteral("--group takes a group from 1 to 100, not ") + *o.group},
                       "tarnwick-contacts: ");
            return kUsageError;
        }
    }
    QCoreApplication core(argc, argv);
    tw::LinuxConsolePlatform platform;
    const tw::Result<QString> folder = tw::FindExchangeDataFolder();
    if (!folder) {
        PrintLines(stderr, {folder.error().reason}, "tarnwick-contacts: ");
        return 1;
    }
    const tw::ExchangeResult r =
        o.exportFile
            ? tw::ExportVCards(*folder, QFileInfo(*o.exportFile).absoluteFilePath())
            : tw::ImportVCards(*folder, QFileInfo(*o.importFile).absoluteFilePath(), group - 1);
    PrintLines(stdout, r.report, "");
    PrintLines(stderr, r.errors, "tarnwick-contacts: ");
    return r.exitCode();
}

// The password of a set-up: one line of standard input, or asked for on the
// terminal with the echo off.
std::optional<QString> SetupPassword(const tw::SyncSetupOptions& o, QString* why) {
    if (o.passwordStdin) return tw::ReadPasswordLine(STDIN_FILENO, why);
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        *why = QStringLiteral("there is no terminal to ask for the password on; give it on "
                              "standard input with --password-stdin");
        return std::nullopt;
    }
    const QByteArray prompt =
        "Password for " + tw::KeyringAccount(o.user, o.server).toUtf8() + ": ";
    std::optional<QString> password = tw::AskPasswordOnTerminal(tty, prompt, why);
    ::close(tty);
    return password;
}

// One background sync by the engine, as the window's sync wants it told.
tw::SyncOutcome RunEngine(const QString& folder, const tw::SyncSettings& settings,
                          const QString& password, const std::atomic<bool>* stop) {
    using Kind = tw::dav::DavError::Kind;
    const tw::SyncReport r = tw::SyncDataFolder(folder, settings, password, {}, stop);
    tw::SyncOutcome o;
    o.ok = r.ok();
    o.authRefused = r.failure == Kind::Auth;
    o.unreachable = r.failure == Kind::Network || r.failure == Kind::Timeout;
    o.busy = r.lockHeld;
    o.summary = r.summary();
    o.failureMessage = r.failureMessage;
    return o;
}

// --sync-setup: no window, the keyring and messages on standard error.
int RunSyncSetupCommand(int argc, char** argv, const QStringList& args) {
    const tw::SyncSetupParse parsed = tw::ParseSyncSetup(args);
    if (!parsed.options) {
        PrintLines(stderr, {parsed.error}, "tarnwick-contacts: ");
        std::fputs(tw::kSyncSetupUsage, stderr);
        return kUsageError;
    }
    const tw::SyncSetupOptions& o = *parsed.options;
    QCoreApplication core(argc, argv);
    tw::LinuxConsolePlatform platform;
    // The book is synced with the data folder the program shows now.
    QString folder;
    if (!o.off) {
        const tw::Result<QString> shown = tw::FindExchangeDataFolder();
        if (!shown) {
            PrintLines(stderr, {shown.error().reason}, "tarnwick-contacts: ");
            return 1;
        }
        folder = *shown;
    }
    tw::FileSyncSettings settings(tw::SyncSettingsPath(), folder);
    const tw::FindAddressBook find = tw::DavAddressBookFinder();
    tw::SetupOutcome r;
    if (o.off) {
        r = tw::TurnSyncOff(settings);
    } else {
        QString why;
        const std::optional<QString> password = SetupPassword(o, &why);
        if (password)
            r = tw::RunSyncSetup(o, *password, find, settings);
        else
            r.errors << why;
    }
    if (!o.off && r.exitCode() == 0)
        r.report << QStringLiteral("It syncs the data folder %1.").arg(folder);
    PrintLines(stdout, r.report, "");
    PrintLines(stderr, r.errors, "tarnwick-contacts: ");
    return r.exitCode();
}

// The user's private data folder, as the program resolves it at start.
QString PrivateFolder() {
    const QString base = tw::LinuxUserDataFolder();
    if (base.isEmpty()) return {};
    return base + QLatin1Char('/') + QLatin1String(tw::kVendorFolderName) + QLatin1Char('/') +
           QLatin1String(tw::kProductFolderName) + QLatin1Char('/');
}

// Answers the options that need no window: --help, --version and the vCard
// exchange. True when the program should end with `code`; `dial` gets a
// checked number for the program to dial once it runs, `given` the tel: URI
// of the number as given, for a phone program when there is no modem.
bool AnswerOptions(int argc, char** argv, int& code, QString& dial, QString& given) {
    if (argc < 2) return false;
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QFile::decodeName(argv[i]);
    if (tw::AsksForSyncSetup(args)) {
        code = RunSyncSetupCommand(argc, argv, args);
        return true;
    }
    const Options o = ParseOptions(argc, argv);
    if (o.error.isEmpty() && o.dial) {
        QString why;
        const std::optional<QString> number =
            tw::DialableFromLink(*o.dial, tw::InternationalPrefix(PrivateFolder()), &why);
        if (!number) {
            std::fprintf(stderr, "tarnwick-contacts: cannot dial \"%s\": %s\n",
                         o.dial->toUtf8().constData(), why.toUtf8().constData());
            code = kUsageError;
            return true;
        }
        dial = *number;
        given = tw::TelUriToHandOver(*o.dial).value_or(QString());
        return false;
    }
    if (!o.error.isEmpty()) {
        std::fprintf(stderr, "tarnwick-contacts: %s (see --help)\n", o.error.toUtf8().constData());
        code = kUsageError;
    } else if (o.help) {
        std::fputs(kHelp, stdout);
        code = 0;
    } else if (o.version) {
        std::printf("Tarnwick Contacts %s\n", TW_VERSION);
        code = 0;
    } else if (o.sync) {
        code = tw::RunSyncCommand(argc, argv);
    } else {
        code = RunExchange(argc, argv, o);
    }
    return true;
}

// Ends a hand-over to the running copy that did not go through: says why.
int HandOverFailed(const QString& why) {
    std::fprintf(stderr, "tarnwick-contacts: the running copy did not take the number: %s\n",
                 why.toUtf8().constData());
    return 1;
}

// A copy runs whose socket does not answer yet (it is starting, or listening
// again after a fault): a few more tries, then the reason.
int HandOverAgain(const QString& privateFolder, const QString& dial, const QString& given) {
    QString why;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QThread::msleep(700);
        const tw::HandOver h = tw::SendDialRequest(privateFolder, dial, given, &why);
        if (h == tw::HandOver::Taken) return 0;
        if (h == tw::HandOver::Refused) break;
    }
    return HandOverFailed(why);
}

} // namespace

int main(int argc, char** argv) {
    QString dial;
    QString given;
    if (int code = 0; AnswerOptions(argc, argv, code, dial, given)) return code;
    // The tray, the activation key and finding the other copy work through
    // X11: under a Wayland session the program runs on its XWayland server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick Contacts"));
    // The forms were laid out for an 8-point sans serif: captions fit their
    // controls at that size.
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The program lives on in the tray when its window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // A number for the copy that runs already goes to it, and this one ends.
    // A number that cannot be handed over says so and ends non-zero; with no
    // copy running, this one starts and dials it.
    const QString privateFolder = PrivateFolder();
    if (!dial.isEmpty()) {
        QString why;
        const tw::HandOver h = tw::SendDialRequest(privateFolder, dial, given, &why);
        if (h == tw::HandOver::Taken) return 0;
        if (h != tw::HandOver::NoCopy) return HandOverFailed(why);
    }
    tw::LinuxPlatform platform;
    if (!dial.isEmpty() && tw::OtherCopyRuns()) return HandOverAgain(privateFolder, dial, given);
    std::unique_ptr<tw::MainWindow> window = tw::Main();
    // With sync set up (now or while the program runs), the phone book
    // follows the address book server.
    tw::FollowSyncSettings(*window, RunEngine, tw::SyncSettingsPath());
    tw::DialRequests requests(tw::app().PrivateDataFolder);
    if (!dial.isEmpty())
        QTimer::singleShot(0, &requests, [&requests, dial, given] { requests.dial(dial, given); });
    return QApplication::exec();
}
