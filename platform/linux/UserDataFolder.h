// The user's application-data folder, by the desktop's base-directory rules.
// QtCore and POSIX only, so that the launcher can share it.
#pragma once

#include <QString>

namespace tw {

// $XDG_DATA_HOME when it is an absolute path, else the home folder ($HOME, or
// the user database's entry) + "/.local/share"; without a trailing "/". Empty
// when no home folder can be found. Creates nothing.
QString LinuxUserDataFolder();

} // namespace tw
