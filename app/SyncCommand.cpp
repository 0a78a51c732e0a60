/*
 * Runs one two-way sync from the command line, with no window. It reads the sync settings, insists
 * that they are enabled and name an address book, finds the data folder and checks it against the
 * settings, then takes the password from the keyring before the network is touched. Each failure
 * up to that point prints one prefixed line on standard error and returns 1. SyncDataFolder then
 * does the work, reporting progress through a callback; its report lines go to standard output and
 * its problems to standard error.
 */
#include "app/SyncCommand.h"
#include "platform/Platform.h"

#include "platform/linux/LinuxPlatform.h"
#include "rules/Exchange.h"
#include "rules/VCard.h"
#include "storage/SyncSettings.h"
#include "sync/SyncEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace tw {

namespace {

// Each line is written as UTF-8 bytes with its own line end; fwrite passes the text through as it
// is, so a '%' in a line is never taken as a format.
void Print(std::FILE* to, const QStringList& lines, const char* prefix) {
    for (const QString& line : lines) {
        const QByteArray text = prefix + ShownText(line, -1).toUtf8() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), to);
    }
}

// The user's password for the server, from the desktop's keyring; nothing,
// with the reason, when there is none or the keyring cannot be asked.
// The password set-up stored for the account, from the desktop's keyring.
std::optional<QString> KeyringPassword(const SyncSettings& settings, QString* why) {
    std::optional<QString> password =
        services().keyring->read(KeyringAccount(settings.userName, settings.serverUrl), why);
    // A read that returns nothing and leaves no reason means the keyring simply has no entry; the
    // reason is filled in so the printed message always ends with one. `why` must not be null
    // here.
    if (!password && why->isEmpty()) *why = QStringLiteral("the desktop's keyring holds none");
    return password;
}

} // namespace

int RunSyncCommand(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    LinuxConsolePlatform platform;
    const char* prefix = "tarnwick-contacts: ";
    const Result<SyncSettings> settings = ReadSyncSettings(SyncSettingsPath());
    if (!settings) {
        Print(stderr,
              {QStringLiteral("the sync settings %1 cannot be read: %2")
                   .arg(settings.error().path, settings.error().reason)},
              prefix);
        return 1;
    }
    if (!settings->enabled || settings->bookUrl.isEmpty()) {
        Print(stderr,
              {QStringLiteral("sync with an address book server is not set up; set it up with "
                              "tarnwick-contacts --sync-setup URL --user NAME")},
              prefix);
        return 1;
    }
    const Result<QString> folder = FindExchangeDataFolder();
    if (!folder) {
        Print(stderr, {folder.error().reason}, prefix);
        return 1;
    }
    if (const QString other = SyncFolderProblem(*settings, *folder); !other.isEmpty()) {
        Print(stderr, {other}, prefix);
        return 1;
    }
    QString why;
    const std::optional<QString> password = KeyringPassword(*settings, &why);
    if (!password) {
        Print(stderr,
              {QStringLiteral("no password for %1 at %2: %3 (tarnwick-contacts --sync-setup "
                              "stores it)")
                   .arg(settings->userName, settings->serverUrl, why)},
              prefix);
        return 1;
    }

    // Progress on a terminal, once the sync takes longer than a moment.
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    // Draws nothing until the sync has run one second, and only when standard error is a terminal;
    // the leading '\r' redraws the same line on each call.
    auto progress = [&](const SyncProgress& p) {
        if (!terminal || clock.elapsed() < 1000) return;
        shown = true;
        std::fprintf(stderr, "\rSyncing: %d of %d requests", p.done, p.total);
        std::fflush(stderr);
    };
    const SyncReport r = SyncDataFolder(*folder, *settings, *password, progress);
    // Only when a progress line was drawn: back to the line's start and clear it, so later
    // messages do not follow leftover progress text.
    if (shown) std::fputs("\r\033[K", stderr);
    Print(stdout, r.lines, "");
    if (r.ok()) Print(stdout, {r.summary()}, "");
    Print(stderr, r.problems, prefix);
    // Zero needs both an empty problem list and a report that is ok; the summary line is printed
    // only in the ok case.
    return r.problems.isEmpty() && r.ok() ? 0 : 1;
}

} // namespace tw
