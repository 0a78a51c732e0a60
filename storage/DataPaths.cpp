/*
 * Builds every data file name by joining a folder that already ends in a slash with a fixed name;
 * a group's contact file and its notes files share the stem "Group<g>.".
 */
#include "storage/DataPaths.h"

namespace tw {

QString GroupFilesStem(int group) {
    return QStringLiteral("Group%1.").arg(group);
}

QString GroupFileName(int group) {
    return GroupFilesStem(group) + QStringLiteral("dat");
}

QString GroupFilePath(const QString& folder, int group) {
    return folder + GroupFileName(group);
}

QString NotesFilePath(const QString& folder, int group, int slot) {
    // Group 3, slot 7 gives "Group37" after the folder: "Group3." then "7", beside "Group3.dat".
    return folder + GroupFilesStem(group) + QString::number(slot);
}

QString GroupNamesPath(const QString& folder) {
    return folder + QStringLiteral("Groupnames.dat");
}

QString HandOverFilePath(const QString& privateFolder) {
    return privateFolder + QStringLiteral("lnch.dat");
}

} // namespace tw
