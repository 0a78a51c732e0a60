// The board follows its files when another copy of the program changes them:
// two displays, or two administrators on the common data. The watch follows
// the data folder and the files of the shown groups; a change that leaves the
// board unlike its files reloads the board.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QFileSystemWatcher;

namespace tw {

class FolderWatch : public QObject {
    Q_OBJECT
  public:
    // boardBusy tells when a window that owns the board (the editor, the
    // picker) is open: the check then waits until it has closed.
    FolderWatch(QObject* parent, std::function<bool()> boardBusy);

    // Starts the watch, or brings it up to date with the shown groups and
    // the files replaced since the last call.
    void WatchDataFolder();
    // A burst of changes has settled: reloads a board unlike its files.
    void dataFolderChanged();
    // Checks the board against its files shortly, as after a change seen:
    // for writes of this program that left the board behind (the sync's).
    void checkSoon() { settle_.start(); }

    // Called after the board was loaded again because its files changed.
    std::function<void()> reloaded;

  private:
    std::function<bool()> boardBusy_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer settle_;
};

} // namespace tw
