#include "forms/main/FolderWatch.h"

#include "model/AppState.h"
#include "rules/BoardActions.h"
#include "storage/BoardLoad.h"
#include "storage/DataPaths.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <utility>

namespace tw {

namespace {

// Long enough for a burst of writes (a save writes a record and renames the
// notes) to settle into one check.
constexpr int kSettleMs = 200;

} // namespace

FolderWatch::FolderWatch(QObject* parent, std::function<bool()> boardBusy)
    : QObject(parent), boardBusy_(std::move(boardBusy)) {
    setObjectName(QStringLiteral("FolderWatch"));
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &FolderWatch::dataFolderChanged);
}

void FolderWatch::WatchDataFolder() {
    const AppState& a = app();
    if (a.DataFolder.isEmpty()) return;
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    }
    QStringList wanted{a.DataFolder, GroupNamesPath(a.DataFolder)};
    for (int c = 1; c <= kColumns; ++c)
        wanted << GroupFilePath(a.DataFolder, a.Settings.columnGroup(c));
    // A file replaced by a rename drops out of the watch: add it again.
    const QStringList watched = watcher_->files() + watcher_->directories();
    QStringList gone = watched;
    QStringList missing;
    for (const QString& w : wanted) {
        const QString path = w.endsWith(QLatin1Char('/')) ? w.chopped(1) : w;
        if (!gone.removeOne(path) && QFileInfo::exists(path)) missing << path;
    }
    if (!gone.isEmpty()) watcher_->removePaths(gone);
    if (!missing.isEmpty()) watcher_->addPaths(missing);
}

void FolderWatch::dataFolderChanged() {
    // While the editor or the picker is open they own the board; look again
    // once they have closed.
    if (boardBusy_ && boardBusy_()) {
        settle_.start();
        return;
    }
    const bool reload = !BoardShowsFiles();
    if (reload) LoadBoardOrExit();
    WatchDataFolder();
    if (reload && reloaded) reloaded();
}

} // namespace tw
