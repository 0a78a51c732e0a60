// "Number/Address Changes": one telephone number or one email address
// replaced in every contact and additional entry of the data folder.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class GlobalChangeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit GlobalChangeDialog(QWidget* parent = nullptr);

    void prepare();
    // The number change: any mouse button released over its OK button.
    void changeNumber();
    // The address change: its OK button clicked, by mouse or keyboard.
    void changeEmail();

    QGroupBox* numberFrame = nullptr;
    QGroupBox* emailFrame = nullptr;
    QLabel* oldNumberLabel = nullptr;
    QLineEdit* oldNumberBox = nullptr;
    QLabel* newNumberLabel = nullptr;
    QLineEdit* newNumberBox = nullptr;
    QPushButton* changeNumberButton = nullptr;
    QLabel* oldEmailLabel = nullptr;
    QLineEdit* oldEmailBox = nullptr;
    QLabel* newEmailLabel = nullptr;
    QLineEdit* newEmailBox = nullptr;
    QPushButton* changeEmailButton = nullptr;
    QWidget* focusSink = nullptr;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void report(int count);
};

} // namespace tw
