// The board as the main window shows it: three columns of 30 slots under
// their heads, the details pane with the floating Dial and Email buttons, and
// the trash. It shows the board model, turns the mouse on its controls into
// the board's actions (hover, the slot menu, drag and drop, naming and
// choosing a column's group, dial, email, copy) and asks the window, through
// its signals, for what only the window does.
#pragma once

#include "model/Board.h"
#include "rules/QuickHelp.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace tw {

class ManualDrag;
struct MouseArgs;

class BoardPanel : public QObject, public BoardView {
    Q_OBJECT
  public:
    // Builds the columns in `window` and the details pane and the trash in
    // `panel`, the window's right-hand panel; `focusSink` takes the focus
    // before a floating button acts.
    BoardPanel(QWidget* window, QWidget* panel, QWidget* focusSink);
    ~BoardPanel() override;

    // The layout for screens of 15 twips a pixel (96 dots per inch).
    void adjustForSmallFonts();
    // True while the group picker is open: it owns the board meanwhile.
    bool choosingGroup() const { return choosingGroup_; }
    // Puts the pointer on slot `slot` of `column` and shows it as the mouse would.
    void showMatch(int column, int slot);

    // The floating buttons act on the number and address of the details
    // pane, on mouse-up of any button (DialAndCopy.cpp).
    void dialButtonReleased();
    void emailButtonReleased();

    // BoardView
    void slotChanged(int column, int index) override;
    void headChanged(int column) override;
    void detailsChanged() override;

  signals:
    // A click on a slot: the window opens the contact editor on it.
    void openContact(int column, int slot);
    // The mouse moved over a control that has a quick-help text.
    void quickHelpWanted(MainHelp key);
    // A drag of a slot or a head begins.
    void dragStarting();
    // A contact was dialled or mailed with "Minimize after dialing" on.
    void minimizeWanted();

  private:
    struct Control;

    void build(QWidget* panel);
    void connectControls();
    bool controlEvent(const Control& control, const MouseArgs& mouse);
    QFrame* columnFrame(int column) const { return frames_[size_t(column - 1)]; }
    QLabel* columnHead(int column) const { return heads_[size_t(column - 1)]; }
    QLabel* slotLabel(int column, int index) const {
        return slots_[size_t(column - 1)][size_t(index)];
    }

    // The board at work (BoardHandlers.cpp). Buttons are a bit set (1 left,
    // 2 right, 4 middle); x and y are twips within the control.
    void slotMouseMoved(int column, int index, Qt::MouseButtons button, double x, double y);
    void slotReleased(int column, int index, Qt::MouseButtons button);
    void dropOnSlot(int column, int index);
    void headMouseMoved(int column, Qt::MouseButtons button, double x, double y);
    void dropOnHead(int column);
    void floatingButtonMouseMoved(Qt::MouseButtons button, double x, double y, MainHelp help);
    // Drags the slot the floating buttons stand on.
    void dragPointedContact(Qt::MouseButtons button);
    void placeFloatingButtons(int column, int index);
    void startDrag(QWidget* label);
    void dropOn(QWidget* target);
    // A click on a column head: the left button names the group, any other
    // chooses the column's group in the picker (HeadHandlers.cpp).
    void headReleased(int column, Qt::MouseButtons button);
    // "Copy" of the slot menu puts the pointed contact into the contact
    // clipboard (DialAndCopy.cpp).
    void copyContact();

    QWidget* window_;
    QWidget* focusSink_;
    std::array<QFrame*, 3> frames_{};
    std::array<QLabel*, 3> heads_{};
    std::array<std::array<QLabel*, 30>, 3> slots_{};
    QFrame* detailsPane_ = nullptr;
    QLabel* detailsName_ = nullptr;
    QLabel* detailsNumber_ = nullptr;
    QLabel* detailsEmail_ = nullptr;
    QLabel* detailsNotes_ = nullptr;
    QFrame* trash_ = nullptr;
    QLabel* trashLabel_ = nullptr;
    QPushButton* dialButton_ = nullptr;
    QPushButton* emailButton_ = nullptr;
    ManualDrag* drag_ = nullptr;
    bool choosingGroup_ = false;
    // Where the pointer was at the last mouse event of the board, in the
    // window's pixels.
    QPoint lastPointer_;
};

} // namespace tw
