// The main window: the board (BoardPanel), the quick-help panel, the command
// buttons and the find panel (FindPanel) beside it, the activation in the
// background (Activation) and the watch on the data folder (FolderWatch). The
// window itself minimises to the tray and back, closes, and runs the dialogs
// of its buttons and the contact editor.
#pragma once

#include "platform/Platform.h"
#include "rules/QuickHelp.h"

#include <QSet>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QFrame;

namespace tw {

class Activation;
class BackgroundSync;
class BoardPanel;
class FindPanel;
class FolderWatch;

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Load handler: the window's icon and its first caption.
    void prepare();
    // The layout for screens of 15 twips a pixel (96 dots per inch).
    void adjustForSmallFonts();
    // Shows the quick-help panel, or the Minimize button in its place.
    void showHelpPanel(bool on);

    // Window state as the program sees it: minimised means hidden, with only
    // the tray icon left; restoring shows the window again.
    bool isMinimizedToTray() const { return minimized_; }
    void setMinimizedToTray(bool m) { minimized_ = m; }
    // While the first start sets the window up, until it first shows,
    // Minimize and Restore leave the window as it is.
    void setFirstStartPending(bool pending) { firstStartPending_ = pending; }
    void minimizeToTray();
    void restoreFromTray();
    void followWindowState();

    void minimizeClicked();
    // True when the key is swallowed: no control sees it.
    bool keyReleased(int keyCode);
    // The clock, the activation key, the tray icon and the edge button.
    Activation& activation() const { return *activation_; }

    // Set while the contact editor is open: closes it, saving its contact;
    // false when that failed.
    std::function<bool()> unloadEditor;

    // Shows the quick-help texts of key in the help panel.
    void showQuickHelp(MainHelp key);
    // The dialogs of the right-hand panel (PanelButtons.cpp).
    void openOptions();
    void openAbout();
    // "Number/Address Changes": the global change dialog, modal over the board.
    void openGlobalChange();

    // Opens the contact editor for slot index of column, filled from its files.
    void openEditor(int column, int index);

    // The columns, the details pane, the floating buttons and the trash.
    BoardPanel& boardPanel() const { return *board_; }
    // The name search over the trash area.
    FindPanel& findPanel() const { return *findPanel_; }
    // Follows what another copy of the program writes to the shown files.
    FolderWatch& folderWatch() const { return *folderWatch_; }

    // The sync with the address book server while the program runs, when it
    // is set up (null when not): the tray icon shows its last result and its
    // menu offers "Sync now"; what it writes reaches the board.
    void setBackgroundSync(BackgroundSync* sync);
    BackgroundSync* backgroundSync() const { return sync_; }
    // The tray icon's tooltip: "Dialer", and the last sync's result below.
    QString trayTip() const;
    // Before the program ends: a running sync is asked to stop and waited
    // for a moment.
    void stopBackgroundWork();

    // Outer size in twips, caption and border included when known.
    QSize outerSizeTwips() const;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void build();
    void connectPanelButtons();
    void connectQuickHelp();

    QFrame* controlsPanel_ = nullptr;
    QFrame* helpPanel_ = nullptr;
    std::array<QLabel*, 2> helpLabels_{};
    QPushButton* minimizeButton_ = nullptr;
    QPushButton* globalChangeButton_ = nullptr;
    QPushButton* optionsButton_ = nullptr;
    QPushButton* upgradesButton_ = nullptr;
    QWidget* focusSink_ = nullptr;
    QuickHelpState<MainHelp> quickHelp_;
    bool minimized_ = false;
    bool firstStartPending_ = false;
    bool systemClosing_ = false;
    Activation* activation_ = nullptr;
    FolderWatch* folderWatch_ = nullptr;
    BackgroundSync* sync_ = nullptr;
    FindPanel* findPanel_ = nullptr;
    BoardPanel* board_ = nullptr;
    // The keys pressed while this window had them and not yet released.
    QSet<int> keysDown_;
};

} // namespace tw
