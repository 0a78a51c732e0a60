// Where the program lives, where each user's data goes, who the user is and
// what the system lets the program do.
#pragma once

#include <QString>

namespace tw {

// The two levels of PrivateDataFolder below the user's application-data
// folder. The launcher finds its hand-over file by them too.
inline constexpr char kVendorFolderName[] = "Tarnwick Software";
inline constexpr char kProductFolderName[] = "TarnwickContacts_Data";

// Sets ProgramFolder, WindowsFolder, CommonDataFolder, UserName and
// PrivateDataFolder, creating the data folders that are missing.
void ResolveFolders();

// The version gate: writes and reads back the version structure through the
// scratch file "Ver.inf" in the private data folder (so an unwritable folder
// stops the program here), deletes it, and returns false when the system's
// major version is above 5.
bool VersionGateAllowsStartOrExit();

// True when the user is one of the administrators (see
// Environment::mayWriteSystemFolder).
bool AdministratorProbe();

// True when the settings choose the shared data but its folder is gone; the
// text that tells the user.
bool SharedDataFolderMissing();
QString SharedDataMissingText();

} // namespace tw
