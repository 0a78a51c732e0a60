// The main window: the board of three columns, the details pane, the
// quick-help panel, the trash area and the command buttons.
#pragma once

#include "model/Board.h"
#include "platform/Platform.h"
#include "rules/QuickHelp.h"

#include <QSet>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QFrame;

namespace tw {

class Activation;
class BackgroundSync;
class FindPanel;
class FolderWatch;
class ManualDrag;

class MainWindow : public QWidget, public BoardView {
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

    // The board at work (BoardHandlers.cpp). Buttons are a bit set (1 left,
    // 2 right, 4 middle); x and y are twips within the control.
    void slotPressed(int column, int index, int button, double x, double y);
    void slotMouseMoved(int column, int index, int button, double x, double y);
    void slotReleased(int column, int index, int button, double x, double y);
    void dropOnSlot(int column, int index);
    void headPressed(int column, int button, double x, double y);
    void headMouseMoved(int column, int button, double x, double y);
    void dropOnHead(int column);
    // A click on a column head: the left button names the group, any other
    // chooses the column's group in the picker.
    void headReleased(int column, int button);
    void dropOnTrash();
    void dialButtonPressed(int button, double x, double y);
    void dialButtonMouseMoved(int button, double x, double y);
    void emailButtonPressed(int button, double x, double y);
    void emailButtonMouseMoved(int button, double x, double y);
    // Drags the slot the floating buttons stand on.
    void dragPointedContact(int button);
    void showQuickHelp(const QString& key);
    // Dial, email and copy (DialAndCopy.cpp). The floating buttons act on
    // the number and address of the details pane, on mouse-up of any button;
    // "Copy" of the slot menu puts the pointed contact into the contact
    // clipboard. With "Minimize after dialing" the window goes to the tray
    // once the call is over or the mail handed over.
    void dialButtonReleased();
    void emailButtonReleased();
    void copyContact();
    void connectDialAndCopy();
    // The dialogs of the right-hand panel (PanelButtons.cpp).
    void openOptions();
    void openAbout();
    void connectPanelButtons();

    // Opens the contact editor for slot index of column, filled from its files.
    void openEditor(int column, int index);

    // "Number/Address Changes": the global change dialog, modal over the board.
    void openGlobalChange();
    // The name search over the trash area.
    FindPanel& findPanel() const { return *findPanel_; }
    // Puts the pointer on slot `slot` of `column` and shows it as the mouse would.
    void showMatch(int column, int slot);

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
    QuickHelpState quickHelp;
    ManualDrag* drag() const { return drag_; }

    // Outer size in twips, caption and border included when known.
    QSize outerSizeTwips() const;

    // Controls, by their names.
    QFrame* columnFrame(int column) const { return frames_[size_t(column - 1)]; }
    QLabel* columnHead(int column) const { return heads_[size_t(column - 1)]; }
    QLabel* slotLabel(int column, int index) const {
        return slots_[size_t(column - 1)][size_t(index)];
    }
    QFrame* controlsPanel = nullptr;
    QFrame* helpPanel = nullptr;
    std::array<QLabel*, 2> helpLabels{};
    QPushButton* minimizeButton = nullptr;
    QFrame* detailsPane = nullptr;
    QLabel* detailsName = nullptr;
    QLabel* detailsNumber = nullptr;
    QLabel* detailsEmail = nullptr;
    QLabel* detailsNotes = nullptr;
    QPushButton* globalChangeButton = nullptr;
    QPushButton* optionsButton = nullptr;
    QPushButton* upgradesButton = nullptr;
    QFrame* trash = nullptr;
    QLabel* trashLabel = nullptr;
    QPushButton* dialButton = nullptr;
    QPushButton* emailButton = nullptr;
    QWidget* focusSink = nullptr;

    // BoardView
    void slotChanged(int column, int index) override;
    void headChanged(int column) override;
    void detailsChanged() override;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void build();
    void connectBoard();
    void placeFloatingButtons(int column, int index);
    void startDrag(QWidget* label);
    void dropOn(QWidget* target);

    std::array<QFrame*, 3> frames_{};
    std::array<QLabel*, 3> heads_{};
    std::array<std::array<QLabel*, 30>, 3> slots_{};
    bool minimized_ = false;
    bool firstStartPending_ = false;
    // True while the group picker is open: it owns the board meanwhile.
    bool choosingGroup_ = false;
    bool systemClosing_ = false;
    ManualDrag* drag_ = nullptr;
    // Where the pointer was at the last mouse event of the board, in the
    // window's pixels.
    QPoint lastPointer_;
    QObject* boardTap_ = nullptr;
    Activation* activation_ = nullptr;
    FolderWatch* folderWatch_ = nullptr;
    BackgroundSync* sync_ = nullptr;
    FindPanel* findPanel_ = nullptr;
    // The keys pressed while this window had them and not yet released.
    QSet<int> keysDown_;
};

} // namespace tw
