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

class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QFrame;
class QLineEdit;

namespace tw {

class EdgeForm;
class ManualDrag;

class Edit : public QWidget, public BoardView {
    Q_OBJECT
  public:
    explicit Edit(QWidget* parent = nullptr);
    ~Edit() override;

    // Load handler: the window's icon and its first caption.
    void Form_Load();
    // The layout for screens of 15 twips a pixel (96 dots per inch).
    void AdjustForSmallFonts();
    // Shows the quick-help panel, or the Minimize button in its place.
    void ShowHelpPanel(bool on);

    // Window state as the program sees it: minimised means hidden, with only
    // the tray icon left; restoring shows the window again.
    bool isMinimizedToTray() const { return minimized_; }
    void setMinimizedToTray(bool m) { minimized_ = m; }
    // While the first start sets the window up, until it first shows,
    // Minimize and Restore leave the window as it is.
    void setFirstStartPending(bool pending) { firstStartPending_ = pending; }
    void Minimize();
    void Restore();
    void Form_Resize();

    // Activation and the clock.
    void Timer1_Timer();
    void TimerHook_Timer();
    void TimerEdge_Timer();
    void TimerEdgeOff_Timer();
    void Hook_KeyDownHook(bool& discard);
    void Hook_KeyUpHook(bool& discard);
    // The tray icon's mouse events (514 left release, 517 right release).
    void Form_MouseMove(int trayCode);
    void mnuClose_Click();
    void mnuCloseMenu_Click() {}
    void MinimizeBtn_MouseUp();
    void WinBtn_MouseUp();
    // True when the key is swallowed: no control sees it.
    bool Form_KeyUp(int keyCode);
    // Another copy asked this one to come forward.
    void ShowRequested();
    // True when id is one of the program's own windows.
    bool IsProgramWindow(WindowId id) const;
    EdgeForm* edgeForm() const;

    QTimer Timer1;
    QTimer TimerHook;
    QTimer TimerEdge;
    QTimer TimerEdgeOff;

    int16_t ClockTicks = 0;
    QString LastClockText;
    int16_t ExitRequested = 0;
    WindowId LastForeground = 0;
    WindowId ClickForeground = 0;
    int16_t ActivationRetries = 0;

    // Set while the contact editor is open: closes it, saving its contact;
    // false when that failed.
    std::function<bool()> unloadEditor;

    // The board at work (BoardHandlers.cpp). Buttons are a bit set (1 left,
    // 2 right, 4 middle); x and y are twips within the control.
    void Pal_MouseDown(int column, int index, int button, double x, double y);
    void Pal_MouseMove(int column, int index, int button, double x, double y);
    void Pal_MouseUp(int column, int index, int button, double x, double y);
    void Pal_DragDrop(int column, int index);
    void PalHead_MouseDown(int column, int button, double x, double y);
    void PalHead_MouseMove(int column, int button, double x, double y);
    void PalHead_DragDrop(int column);
    // A click on a column head: the left button names the group, any other
    // chooses the column's group in the picker.
    void PalHead_MouseUp(int column, int button);
    void Trash_DragDrop();
    void DialButton_MouseDown(int button, double x, double y);
    void DialButton_MouseMove(int button, double x, double y);
    void EmailButton_MouseDown(int button, double x, double y);
    void EmailButton_MouseMove(int button, double x, double y);
    // Drags the slot the floating buttons stand on.
    void Draggit(int button);
    // Closes the search panel, which lies over the trash area.
    void HideFinds();
    void QHelp(const QString& key);
    // Dial, email and copy (DialAndCopy.cpp). The floating buttons act on
    // the number and address of the details pane, on mouse-up of any button;
    // "Copy" of the slot menu puts the pointed contact into the contact
    // clipboard. With "Minimize after dialing" the window goes to the tray
    // once the call is over or the mail handed over.
    void DialButton_MouseUp();
    void EmailButton_MouseUp();
    void Copy_Click();
    void connectDialAndCopy();
    // The dialogs of the right-hand panel (PanelButtons.cpp).
    void OptionsBtn_MouseUp();
    void UpgradesBtn_MouseUp();
    void connectPanelButtons();

    // Opens the contact editor for slot index of column, filled from its files.
    void OpenEditor(int column, int index);

    // The name search (FindHandlers.cpp): the Find button, the panel's Cancel,
    // and the space bar, Esc and Enter of the window (from Form_KeyUp).
    void FindBtn_MouseUp();
    void CancelFindBtn_MouseUp();
    bool FindKeys(int keyCode);
    // "Number/Address Changes": the global change dialog, modal over the board.
    void GlobChangeBtn_MouseUp();
    void connectFinder();
    void openFinder();
    // Puts the pointer on slot `slot` of `column` and shows it as the mouse would.
    void showMatch(int column, int slot);

    // Another copy of the program on the same data folder (FolderWatch.cpp):
    // the watch follows the data folder and the files of the shown groups;
    // a change that leaves the board unlike its files reloads the board.
    void WatchDataFolder();
    void DataFolder_Changed();
    QTimer FolderSettle;
    QuickHelpState HelpState;
    ManualDrag* drag() const { return drag_; }

    // Outer size in twips, caption and border included when known.
    QSize outerSizeTwips() const;

    // Controls, by their names.
    QFrame* PalFrame(int column) const { return frames_[size_t(column - 1)]; }
    QLabel* PalHead(int column) const { return heads_[size_t(column - 1)]; }
    QLabel* Pal(int column, int index) const { return slots_[size_t(column - 1)][size_t(index)]; }
    QFrame* ControlsFrame = nullptr;
    QFrame* Helpframe = nullptr;
    std::array<QLabel*, 2> HelpLabel{};
    QPushButton* MinimizeBtn = nullptr;
    QFrame* Cframe = nullptr;
    QLabel* CName = nullptr;
    QLabel* CPhone = nullptr;
    QLabel* CEmail = nullptr;
    QLabel* CNote = nullptr;
    QPushButton* GlobChangeBtn = nullptr;
    QPushButton* OptionsBtn = nullptr;
    QPushButton* UpgradesBtn = nullptr;
    QPushButton* FindBtn = nullptr;
    QFrame* Trash = nullptr;
    QLabel* Trashlabel = nullptr;
    QFrame* FinderFrame = nullptr;
    QLineEdit* FinderText = nullptr;
    QPushButton* CancelFindBtn = nullptr;
    QPushButton* DialButton = nullptr;
    QPushButton* EmailButton = nullptr;
    QWidget* Holdfocus = nullptr;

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
    void connectServices();
    void connectBoard();
    void placeFloatingButtons(int column, int index);
    void startDrag(QWidget* label);
    void dropOn(QWidget* target);
    void unloadEdgeForm();

    std::array<QFrame*, 3> frames_{};
    std::array<QLabel*, 3> heads_{};
    std::array<std::array<QLabel*, 30>, 3> slots_{};
    bool minimized_ = false;
    bool firstStartPending_ = false;
    // True while the group picker is open: it owns the board meanwhile.
    bool choosingGroup_ = false;
    bool systemClosing_ = false;
    EdgeForm* edge_ = nullptr;
    QRect edgeTwips_;
    ManualDrag* drag_ = nullptr;
    // Where the pointer was at the last mouse event of the board, in the
    // window's pixels.
    QPoint lastPointer_;
    QObject* boardTap_ = nullptr;
    QFileSystemWatcher* folderWatch_ = nullptr;
    // The keys pressed while this window had them and not yet released.
    QSet<int> keysDown_;
};

} // namespace tw
