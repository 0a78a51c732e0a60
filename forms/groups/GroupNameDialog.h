// The dialog that names a group and sets the look of its column head: bold,
// italic and one of the 15 colours, for a group's name record.
#pragma once

#include "model/Records.h"

#include <QDialog>

class QLineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QButtonGroup;

#include <array>

namespace tw {

class GroupNameDialog : public QDialog {
    Q_OBJECT
  public:
    // The dialog for a group whose name record is `name`.
    explicit GroupNameDialog(const GroupNameRecord& name, QWidget* parent = nullptr);

    // The name record as OK left it; the one given while the dialog was
    // closed another way.
    const GroupNameRecord& nameRecord() const { return name_; }

    void prepare();
    void confirm();

    QLineEdit* notesBox = nullptr;
    QCheckBox* boldCheck = nullptr;
    QCheckBox* italicCheck = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QPushButton*, 15> ColorOption{};
    QButtonGroup* colorButtons = nullptr;
    QPushButton* okButton = nullptr;
    QWidget* focusSink = nullptr;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    GroupNameRecord name_;
};

} // namespace tw
