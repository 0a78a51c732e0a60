/*
 * Works out the program's folders and user at start and runs the start-up checks that depend on
 * them. ResolveFolders fills the folder fields of the shared AppState from the Environment service
 * and creates data folders along the way. The version gate, the administrator probe and the
 * shared-folder check read those fields afterwards, so ResolveFolders has to run before them.
 */
#include "storage/Folders.h"

#include "model/AppState.h"
#include "platform/Platform.h"
#include "storage/FileIO.h"

#include <QFileInfo>
#include <QtEndian>

namespace tw {

namespace {

constexpr int kVersionInfoSize = 148;
// Owner only: the user may read, write and enter; group and others get nothing.
constexpr int kPrivateMode = 0700;
// Shared by the administrators: their group may read and write, new files
// take the folder's group, others may not look in.
constexpr int kCommonMode = 02770;

} // namespace

void ResolveFolders() {
    AppState& a = app();
    const Environment& env = *services().env;

    a.ProgramFolder = WithSlash(env.programFolder());
    a.WindowsFolder = WithSlash(env.systemConfigFolder());
    const QString shared = env.sharedDataFolder();
    // With no shared folder from the system, the shared data lives in a Data folder beside the
    // program, created here with the administrators' mode.
    if (shared.isEmpty()) {
        a.CommonDataFolder = a.ProgramFolder + QStringLiteral("Data/");
        MakeFolder(a.CommonDataFolder, kCommonMode);
    } else {
        // Installed: the package made the folder, for the administrators.
        a.CommonDataFolder = WithSlash(shared);
    }
    a.UserName = env.userName();

    QString folder = UserAppDataFolder();
    if (folder != QLatin1String("<bad>")) {
        folder = WithSlash(folder);
    } else {
        folder = WithSlash(env.homesFolder());
        MakeFolder(folder);
        folder += (a.UserName.isEmpty() ? QStringLiteral("All Users") : a.UserName) + '/';
        MakeFolder(folder, kPrivateMode);
        folder += QStringLiteral(".local/share/");
        // chopped(7) drops "/share/", so ".local" is created before ".local/share/":
        // "/home/u/.local/share/" gives "/home/u/.local".
        MakeFolder(folder.chopped(7), kPrivateMode);
        MakeFolder(folder, kPrivateMode);
    }
    folder += QLatin1String(kVendorFolderName) + '/';
    MakeFolder(folder, kPrivateMode);
    folder += QLatin1String(kProductFolderName) + '/';
    MakeFolder(folder, kPrivateMode);
    a.PrivateDataFolder = folder;
}

bool VersionGateAllowsStartOrExit() {
    const QString path = app().PrivateDataFolder + QStringLiteral("Ver.inf");
    int major = 0;
    {
        // The block ends f before the scratch file is deleted. The size goes in the first 4 bytes
        // and the major and minor version at 4 and 8, all little-endian. Major is read back from
        // the file, not taken from v.
        DataFile f = OpenDataFileOrExit(path);
        QByteArray info(kVersionInfoSize, '\0');
        qToLittleEndian<qint32>(kVersionInfoSize, info.data());
        f.write(0, info);

        info = f.read(0, kVersionInfoSize);
        OsVersion v = services().env->osVersion();
        qToLittleEndian<qint32>(v.major, info.data() + 4);
        qToLittleEndian<qint32>(v.minor, info.data() + 8);
        f.write(0, info);

        info = f.read(0, kVersionInfoSize);
        major = qFromLittleEndian<qint32>(info.constData() + 4);
    }
    DeleteDataFile(path);
    return major <= 5;
}

bool AdministratorProbe() {
    return services().env->mayWriteSystemFolder();
}

bool SharedDataFolderMissing() {
    const AppState& a = app();
    return a.Settings.DataLocation == 1 && !QFileInfo(a.CommonDataFolder).isDir();
}

QString SharedDataMissingText() {
    return QStringLiteral(" The shared data folder %1 cannot be found, so your private data is "
                          "shown.   \r\n\r\nChoose the shared data again in the options once "
                          "the folder is back. ")
        .arg(app().CommonDataFolder);
}

} // namespace tw
