// Where the parts of an installed program are, found from the program's own
// folder: an install into any prefix (`cmake --install --prefix P`, or the
// package's /usr) keeps the launcher, the printer module and the shared data
// under that prefix, at the same places relative to the program.
// QtCore only.
#pragma once

#include <QString>

namespace tw {

struct InstallPlaces {
    // The program runs from the bin folder of an install, its launcher
    // beside it in the install's libexec folder.
    bool installed = false;
    // The install's prefix ("/usr" for the package); empty when not installed.
    QString prefix;
    // Each ends in "/"; empty when not installed.
    QString launcherFolder;
    QString moduleFolder;
    QString sharedDataFolder;
};

// The places of a program that runs from `programFolder`.
InstallPlaces FindInstallPlaces(const QString& programFolder);

// The folder of the shared data of an install into `prefix`, ending in "/":
// a system install (prefix /usr or /) keeps it in /var, as the file-system
// layout asks; any other keeps it under its prefix.
QString SharedDataFolderOf(const QString& prefix);

} // namespace tw
