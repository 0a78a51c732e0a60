// The entry dialog of one additional entry of the contact editor, for the
// slot app().DialogValue names. OK stores; Esc and the close box store nothing.
#pragma once

#include <QDialog>
#include <array>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class AddNo;

class AddExtra : public QDialog {
  public:
    AddExtra(AddNo& editor, QWidget* mainWindow);

    void Form_Load();
    void OKBtn_Click();
    void ColorOption_MouseUp(int index);

    QLabel* ContactLabel = nullptr;
    QLineEdit* Contact = nullptr;
    QLabel* NumberLabel = nullptr;
    QLineEdit* Number = nullptr;
    QLabel* EmailLabel = nullptr;
    QLineEdit* Email = nullptr;
    QLabel* ColorLabel = nullptr;
    std::array<QPushButton*, 15> ColorOption{};
    QButtonGroup* ColorGroup = nullptr;
    QPushButton* OKBtn = nullptr;

    // The outer size in twips, as the placement uses it.
    static constexpr int kWidth = 2796;
    static constexpr int kHeight = 4116;

  private:
    AddNo& editor_;
    QWidget* main_;
    int index_;
};

// Runs the entry dialog on additional slot `index` of the editor.
void EditEntry(AddNo& editor, QWidget* mainWindow, int index);

} // namespace tw
