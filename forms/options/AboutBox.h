// The about box over the main window's right-hand panel: the title, the
// version and the link to the upgrades page.
#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace tw {

// The maker's page for upgrades, and the two notice lines of the box.
extern const char* const kUpgradesUrl;
extern const char* const kNoticeLines[2];

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    // controlsFrame is the main window's right-hand panel, in the main
    // window's pixels.
    AboutBox(QWidget* mainWindow, const QRect& controlsFrame);

    void prepare();
    void keyReleased(int& keyCode);
    void openUpgradesLink();
    void confirm();

    QWidget* Picture1 = nullptr;
    std::array<QLabel*, 2> Image1{};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 2> Label3{};
    QLabel* Label4 = nullptr;
    QLabel* URLLink = nullptr;
    QPushButton* okButton = nullptr;

  protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QWidget* main_;
    QRect controlsFrame_;
};

} // namespace tw
