// Tarnwick Contacts: a telephone and address book with a modem dialler.
#include "app/StartUp.h"
#include "forms/main/Edit.h"
#include "platform/linux/LinuxPlatform.h"
#include "rules/Exchange.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr const char kHelp[] =
    "Usage: tarnwick-contacts [--help | --version]\n"
    "       tarnwick-contacts --export-vcard FILE\n"
    "       tarnwick-contacts --import-vcard FILE --group N\n"
    "\n"
    "Telephone and address book with a modem dialler. The program waits in\n"
    "the tray; starting it again brings the running copy forward.\n"
    "\n"
    "  --export-vcard FILE    write every contact of the data folder to FILE as\n"
    "                         vCard 4.0, then exit\n"
    "  --import-vcard FILE    put the cards of FILE (vCard 2.1, 3.0 or 4.0) into\n"
    "  --group N              the empty slots of group N (1 to 100), then exit;\n"
    "                         no contact is ever overwritten\n"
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
    std::optional<QString> exportFile;
    std::optional<QString> importFile;
    std::optional<QString> group;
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
        } else if (!TakeValue(argc, argv, i, "--export-vcard", o.exportFile, o.error) &&
                   !TakeValue(argc, argv, i, "--import-vcard", o.importFile, o.error) &&
                   !TakeValue(argc, argv, i, "--group", o.group, o.error)) {
            o.error = QStringLiteral("unknown option %1").arg(QFile::decodeName(argv[i]));
        }
    }
    if (!o.error.isEmpty() || o.help || o.version) return o;
    if (o.exportFile && (o.importFile || o.group))
        o.error = QStringLiteral("--export-vcard goes alone");
    else if (o.importFile && !o.group)
        o.error = QStringLiteral("--import-vcard needs --group N (1 to 100)");
    else if (o.group && !o.importFile)
        o.error = QStringLiteral("--group goes with --import-vcard");
    else if ((o.exportFile && o.exportFile->isEmpty()) || (o.importFile && o.importFile->isEmpty()))
        o.error = QStringLiteral("the file name is empty");
    return o;
}

void PrintLines(std::FILE* to, const QStringList& lines, const char* prefix) {
    for (const QString& line : lines) std::fprintf(to, "%s%s\n", prefix, line.toUtf8().constData());
}

// --export-vcard and --import-vcard: no window, only the services a command
// needs, with every message on standard error.
int RunExchange(int argc, char** argv, const Options& o) {
    int group = -1;
    if (o.group) {
        bool ok = false;
        group = o.group->toInt(&ok);
        if (!ok || group < 1 || group > tw::kGroupCount) {
            std::fprintf(stderr, "tarnwick-contacts: --group takes a group from 1 to 100, not %s\n",
                         o.group->toUtf8().constData());
            return kUsageError;
        }
    }
    QCoreApplication core(argc, argv);
    tw::LinuxConsolePlatform platform;
    QString why;
    const std::optional<QString> folder = tw::FindExchangeDataFolder(&why);
    if (!folder) {
        std::fprintf(stderr, "tarnwick-contacts: %s\n", why.toUtf8().constData());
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

// Answers the options that need no window: --help, --version and the vCard
// exchange. True when the program should end with `code`.
bool AnswerOptions(int argc, char** argv, int& code) {
    if (argc < 2) return false;
    const Options o = ParseOptions(argc, argv);
    if (!o.error.isEmpty()) {
        std::fprintf(stderr, "tarnwick-contacts: %s (see --help)\n", o.error.toUtf8().constData());
        code = kUsageError;
    } else if (o.help) {
        std::fputs(kHelp, stdout);
        code = 0;
    } else if (o.version) {
        std::printf("Tarnwick Contacts %s\n", TW_VERSION);
        code = 0;
    } else {
        code = RunExchange(argc, argv, o);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (int code = 0; AnswerOptions(argc, argv, code)) return code;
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
    tw::LinuxPlatform platform;
    std::unique_ptr<tw::Edit> window = tw::Main();
    return QApplication::exec();
}
