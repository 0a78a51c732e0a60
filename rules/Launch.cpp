#include "rules/Launch.h"

#include "model/AppState.h"
#include "model/Cp1252.h"
#include "platform/Platform.h"
#include "storage/FileIO.h"
#include "storage/HandOverFile.h"

namespace tw {

namespace {

// Characters of an address that would change what a mailto: URL means: "?"
// starts mail headers ("?bcc=", "?body="), "&" and "=" build them, "#" starts
// a fragment, "%" an escape, "/", "[" and "]" are the URI's own delimiters.
// RFC 6068 lets none of them stand as they are in an address.
bool ReservedInMailto(QChar c) {
    return QStringView(u"?&=#%/[]").contains(c);
}

} // namespace

QString MailUrl(const QString& address) {
    const bool prefixed = address.left(7).toLower() == QLatin1String("mailto:");
    QString url = prefixed ? address.left(7) : QStringLiteral("mailto:");
    for (const QChar c : QStringView(address).mid(prefixed ? 7 : 0)) {
        if (ReservedInMailto(c))
            url += QLatin1Char('%') +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            url += c;
    }
    return url;
}

void LaunchMail(const QString& address) {
    LaunchUrl(MailUrl(address));
}

void LaunchUrl(const QString& url) {
    if (KeepCp1252(url) != url) {
        PlayAlertSound();
        return;
    }
    const AppState& a = app();
    WriteHandOverFileOrExit(a.PrivateDataFolder, EncodeCp1252(url));
    // Beside the program, or among the installed helper programs. Paths have
    // no short form here: the launcher's path goes as it is, as the program
    // to start, never through a shell.
    const QString folder =
        services().env ? WithSlash(services().env->launcherFolder()) : a.ProgramFolder;
    if (Processes* processes = services().processes)
        (void)processes->startDetached(folder + QStringLiteral("lnch2"), {});
}

} // namespace tw
