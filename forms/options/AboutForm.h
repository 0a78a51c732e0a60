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

class AboutForm : public QDialog {
    Q_OBJECT
  public:
    // controlsFrame is the main window's right-hand panel, in the main
    // window's pixels.
    AboutForm(QWidget* mainWindow, const QRect& controlsFrame);

    void Form_Load();
    void Form_KeyUp(int& keyCode);
    void URLLink_MouseUp();
    void OKBtn_MouseUp();

    QWidget* Picture1 = nullptr;
    std::array<QLabel*, 2> Image1{};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 2> Label3{};
    QLabel* Label4 = nullptr;
    QLabel* URLLink = nullptr;
    QPushButton* OKBtn = nullptr;

  protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QWidget* main_;
    QRect controlsFrame_;
};

} // namespace tw
