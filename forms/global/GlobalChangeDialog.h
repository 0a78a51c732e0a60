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

    QGroupBox* NumberFrame = nullptr;
    QGroupBox* EmailFrame = nullptr;
    QLabel* OldNLabel = nullptr;
    QLineEdit* OldN = nullptr;
    QLabel* NewNLabel = nullptr;
    QLineEdit* NewN = nullptr;
    QPushButton* OKN = nullptr;
    QLabel* OldALabel = nullptr;
    QLineEdit* OldA = nullptr;
    QLabel* NewALabel = nullptr;
    QLineEdit* NewA = nullptr;
    QPushButton* OKE = nullptr;
    QWidget* focusSink = nullptr;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void report(int count);
};

} // namespace tw
