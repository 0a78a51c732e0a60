// The options dialog: every user option as a row of option buttons or check
// boxes. Each click stores its option in "Dial.ini" at once and applies it at
// once; there is only a "Close" button. The yellow panel on the right
// explains the row under the mouse.
#pragma once

#include "rules/QuickHelp.h"

#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tw {

class OptionsDialog : public QDialog {
    Q_OBJECT
  public:
    // showHelpPanel shows the main window's quick-help panel (true) or the
    // large Minimize button in its place (false).
    OptionsDialog(QWidget* parent, std::function<void(bool)> showHelpPanel);

    void prepare();
    void keyReleased(int keyCode);
    void confirm();
    void quickHelpOptionClicked(int index);
    void autoMinimizeClicked(int index);
    void functionKeyChosen(int index);
    void edgeOptionClicked(QCheckBox* box);
    void dataLocationChosen(int index);
    void modemPortChosen(int index);
    // The quick help of the dialog: fills the panel from the table unless
    // the key is the one shown last.
    void showOptionsHelp(OptionsHelp key);

    QFrame* HelponoffFrame = nullptr;
    QLabel* HelponoffText = nullptr;
    std::array<QPushButton*, 2> HelpOnOff{};
    QFrame* AutoMinimizeFrame = nullptr;
    QLabel* AutoMinimizeoptionText = nullptr;
    std::array<QPushButton*, 2> AutoMinimizeOption{};
    QGroupBox* FunctionFrame = nullptr;
    // FunctionOption(1) "None" to FunctionOption(12) "F12"; index 0 unused.
    std::array<QPushButton*, 13> FunctionOption{};
    QGroupBox* EdgeFrame = nullptr;
    QCheckBox* TopOption = nullptr;
    QCheckBox* LeftOption = nullptr;
    QCheckBox* RightOption = nullptr;
    QCheckBox* BottomOption = nullptr;
    QGroupBox* Usersframe = nullptr;
    std::array<QPushButton*, 2> DataOption{};
    QGroupBox* ModemFrame = nullptr;
    std::array<QPushButton*, 8> ModemOption{};
    QFrame* helpFrame = nullptr;
    std::array<QLabel*, 2> helpLabels{};
    QPushButton* okButton = nullptr;
    QWidget* focusSink = nullptr;
    QuickHelpState<OptionsHelp> quickHelp;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

  private:
    void build();
    // The help key of a control (nothing for a control without help), and
    // whether Shift, Ctrl or Alt keep it quiet.
    std::optional<OptionsHelp> helpKeyOf(QObject* o, bool& quietWithModifiers) const;
    void clicked(QObject* o);

    std::function<void(bool)> showHelpPanel_;
    QButtonGroup* helpGroup_ = nullptr;
    QButtonGroup* minimizeGroup_ = nullptr;
    QButtonGroup* functionGroup_ = nullptr;
    QButtonGroup* dataGroup_ = nullptr;
    QButtonGroup* modemGroup_ = nullptr;
};

} // namespace tw
