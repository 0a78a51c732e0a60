// The names of the data files in a data folder. Every path to a group's
// contact file, a notes file or the group names is built here.
#pragma once

#include <QString>

namespace tw {

// "Group<g>." : the start of the name of every file of group g.
QString GroupFilesStem(int group);
// "Group<g>.dat", the 30 contact records of group g.
QString GroupFileName(int group);

// Paths in `folder`, which ends in "/".
QString GroupFilePath(const QString& folder, int group);
QString NotesFilePath(const QString& folder, int group, int slot);
QString GroupNamesPath(const QString& folder);
// "lnch.dat", the launcher's hand-over file, in the private data folder.
QString HandOverFilePath(const QString& privateFolder);

} // namespace tw
