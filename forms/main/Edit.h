// The main window: the board of three columns, the details pane, the
// quick-help panel, the trash area and the command buttons.
#pragma once

#include "storage/Board.h"

#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QFrame;
class QLineEdit;

namespace tw {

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

    // Window state as the program sees it: minimised means hidden in the tray.
    bool isMinimizedToTray() const { return minimized_; }
    void setMinimizedToTray(bool m) { minimized_ = m; }

    // Outer size in twips, caption and border included when known.
    QSize outerSizeTwips() const;

    // Controls, by their names.
    QFrame* PalFrame(int column) const { return frames_[size_t(column - 1)]; }
    QLabel* PalHead(int column) const { return heads_[size_t(column - 1)]; }
    QLabel* Pal(int column, int index) const {
        return slots_[size_t(column - 1)][size_t(index)];
    }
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

private:
    void build();

    std::array<QFrame*, 3> frames_{};
    std::array<QLabel*, 3> heads_{};
    std::array<std::array<QLabel*, 30>, 3> slots_{};
    bool minimized_ = false;
};

// The application's icon.
QIcon AppIcon();

} // namespace tw
