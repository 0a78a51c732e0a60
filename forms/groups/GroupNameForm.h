// The dialog that names a group and sets the look of its column head: bold,
// italic and one of the 15 colours. It edits the shared GroupNameBuffer.
#pragma once

#include <QDialog>

class QLineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QButtonGroup;

#include <array>

namespace tw {

class GroupNameForm : public QDialog {
    Q_OBJECT
  public:
    explicit GroupNameForm(QWidget* parent = nullptr);

    void Form_Load();
    void OKBtn_Click();

    QLineEdit* Text1 = nullptr;
    QCheckBox* BoldCheck = nullptr;
    QCheckBox* ItalicCheck = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QPushButton*, 15> ColorOption{};
    QButtonGroup* ColorGroup = nullptr;
    QPushButton* OKBtn = nullptr;
    QWidget* Holdfocus = nullptr;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace tw
