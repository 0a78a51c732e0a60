// The board follows its files when another copy of the program changes them:
// two displays, or two administrators on the common data.
#include "forms/main/Edit.h"
#include "model/AppState.h"
#include "rules/BoardActions.h"
#include "storage/BoardLoad.h"
#include "storage/DataPaths.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace tw {

namespace {

// Long enough for a burst of writes (a save writes a record and renames the
// notes) to settle into one check.
constexpr int kSettleMs = 200;

} // namespace

void Edit::WatchDataFolder() {
    const AppState& a = app();
    if (a.DataFolder.isEmpty()) return;
    if (!folderWatch_) {
        folderWatch_ = new QFileSystemWatcher(this);
        FolderSettle.setSingleShot(true);
        FolderSettle.setInterval(kSettleMs);
        connect(&FolderSettle, &QTimer::timeout, this, &Edit::DataFolder_Changed);
        connect(folderWatch_, &QFileSystemWatcher::directoryChanged, this,
                [this] { FolderSettle.start(); });
        connect(folderWatch_, &QFileSystemWatcher::fileChanged, this,
                [this] { FolderSettle.start(); });
    }
    QStringList wanted{a.DataFolder, GroupNamesPath(a.DataFolder)};
    for (int c = 1; c <= kColumns; ++c)
        wanted << GroupFilePath(a.DataFolder, a.Settings.columnGroup(c));
    // A file replaced by a rename drops out of the watch: add it again.
    const QStringList watched = folderWatch_->files() + folderWatch_->directories();
    QStringList gone = watched;
    QStringList missing;
    for (const QString& w : wanted) {
        const QString path = w.endsWith(QLatin1Char('/')) ? w.chopped(1) : w;
        if (!gone.removeOne(path) && QFileInfo::exists(path)) missing << path;
    }
    if (!gone.isEmpty()) folderWatch_->removePaths(gone);
    if (!missing.isEmpty()) folderWatch_->addPaths(missing);
}

void Edit::DataFolder_Changed() {
    // While the editor or the picker is open they own the board; look again
    // once they have closed.
    if (unloadEditor || choosingGroup_) {
        FolderSettle.start();
        return;
    }
    if (!BoardShowsFiles()) LoadBoard();
    WatchDataFolder();
}

} // namespace tw
