#include "rules/Launch.h"

#include "model/AppState.h"
#include "model/Cp1252.h"
#include "platform/Platform.h"
#include "storage/FileIO.h"
#include "storage/HandOverFile.h"

namespace tw {

QString MailUrl(const QString& address) {
    if (address.left(7).toLower() == QLatin1String("mailto:")) return address;
    return QStringLiteral("mailto:") + address;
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
    WriteHandOverFile(a.PrivateDataFolder, EncodeCp1252(url));
    // Beside the program, or among the installed helper programs. Paths have
    // no short form here: the launcher's path goes as it is, as the program
    // to start, never through a shell.
    const QString folder =
        services().env ? WithSlash(services().env->launcherFolder()) : a.ProgramFolder;
    if (Processes* processes = services().processes)
        (void)processes->startDetached(folder + QStringLiteral("lnch2"), {});
}

} // namespace tw
