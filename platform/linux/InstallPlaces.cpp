#include "platform/linux/InstallPlaces.h"

#include <QDir>
#include <QFileInfo>

namespace tw {

namespace {

QString Under(const QString& prefix, const char* relative) {
    // An absolute folder chosen at configure time stays where it was chosen.
    return QDir::cleanPath(QDir(prefix).filePath(QString::fromUtf8(relative))) + QLatin1Char('/');
}

bool SystemPrefix(const QString& prefix) {
    return prefix == QLatin1String("/usr") || prefix == QLatin1String("/");
}

} // namespace

QString SharedDataFolderOf(const QString& prefix) {
    const QString clean = QDir::cleanPath(prefix);
    return Under(SystemPrefix(clean) ? QStringLiteral("/") : clean,
                 TW_INSTALL_LOCALSTATEDIR "/lib/tarnwick-contacts");
}

InstallPlaces FindInstallPlaces(const QString& programFolder) {
    InstallPlaces places;
    const QString here = QFileInfo(programFolder).canonicalFilePath();
    if (here.isEmpty()) return places;
    const QString prefix =
        QFileInfo(QDir(here).filePath(QStringLiteral(TW_BINDIR_TO_PREFIX))).canonicalFilePath();
    if (prefix.isEmpty()) return places;
    // The program's folder is the install's bin folder, and the launcher was
    // installed with it: a build tree or a copied program is not an install.
    const QString bin = QFileInfo(Under(prefix, TW_INSTALL_BINDIR)).canonicalFilePath();
    const QString launcherFolder = Under(prefix, TW_INSTALL_LAUNCHERDIR);
    if (bin != here || !QFileInfo(launcherFolder + QStringLiteral("lnch2")).isExecutable())
        return places;
    places.installed = true;
    places.prefix = prefix;
    places.launcherFolder = launcherFolder;
    places.moduleFolder = Under(prefix, TW_INSTALL_MODULEDIR);
    places.sharedDataFolder = SharedDataFolderOf(prefix);
    return places;
}

} // namespace tw
