/*
 * Builds the about box opened from the Upgrades button. The box shows the program's icon twice,
 * its title, a version line, two notice lines, a prompt, a clickable link and a Close button, all
 * on one coloured picture frame. The constructor lays out every widget in twips and then calls
 * prepare. prepare fills in the title and icons from the application state and moves the box over
 * the main window's right-hand panel. A mouse-up on the link launches the upgrades page and
 * accepts the box, and Close accepts it. Keys act on their release: Escape rejects the box.
 */
#include "forms/options/AboutBox.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "model/AppState.h"
#include "rules/Launch.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace tw {

const char* const kUpgradesUrl = "https://www.tarnwick-software.example/contacts/upgrades";
const char* const kNoticeLines[2] = {"Tarnwick Software, 2026", "All rights reserved."};

namespace {

constexpr int32_t kAboutBack = 0x00C0FFC0;
constexpr int32_t kLinkBlue = 0x00FF0000;

// Gives every text of the box the same look: word-wrapped, centred across its rectangle from the
// top, in the given point size and weight, on the box's background.
QLabel* Centred(QWidget* parent, const char* name, const QString& text, const QRect& twips,
                int points, bool bold) {
    QLabel* l = MakeLabel(parent, name, "", twips);
    l->setText(text);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(bold);
    l->setFont(f);
    SetColors(l, kAboutBack, kBlack);
    return l;
}

} // namespace

AboutBox::AboutBox(QWidget* mainWindow, const QRect& controlsFrame)
    : QDialog(mainWindow), main_(mainWindow), controlsFrame_(controlsFrame) {
    setObjectName(QStringLiteral("AboutBox"));
    // A title but no close box: "Close", the link and Escape end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(PxX(3468), PxY(3216));
    SetColors(this, kAboutBack, kBlack);

    Picture1 = MakeFrame(this, "Picture1", QRect(36, 36, 3360, 3000));
    SetColors(Picture1, kAboutBack, kBlack);
    for (int i = 0; i < 2; ++i) {
        Image1[size_t(i)] = MakeLabel(Picture1, i == 0 ? "Image1(0)" : "Image1(1)", "",
                                      QRect(i == 0 ? 72 : 2832, 72, 384, 384));
        Image1[size_t(i)]->setAlignment(Qt::AlignCenter);
    }
    // Starts empty; prepare puts the program's title in it.
    Label1 = Centred(Picture1, "Label1", QString(), QRect(648, 108, 2028, 624), 12, true);
    Label2 = Centred(Picture1, "Label2", QStringLiteral("Version 2.06"), QRect(504, 684, 2316, 192),
                     8, true);
    for (int i = 0; i < 2; ++i)
        Label3[size_t(i)] = Centred(Picture1, i == 0 ? "Label3(0)" : "Label3(1)",
                                    QString::fromLatin1(kNoticeLines[i]),
                                    QRect(516, 1008 + i * 228, 2316, 192), 8, false);
    Label4 = Centred(Picture1, "Label4",
                     QStringLiteral("Click the link below to check you have the latest version."),
                     QRect(516, 1500, 2316, 756), 8, false);
    URLLink = Centred(Picture1, "URLLink", QStringLiteral("Upgrades Link"),
                      QRect(-36, 2160, 3456, 348), 8, false);
    SetColors(URLLink, kAboutBack, kLinkBlue);
    URLLink->setCursor(Qt::PointingHandCursor);
    okButton = MakeButton(Picture1, "OKBtn", "Close", QRect(540, 2484, 2244, 408));
    okButton->setCursor(Qt::PointingHandCursor);
    OnMouseUp(URLLink, [this](Qt::MouseButton) { openUpgradesLink(); });
    OnMouseUp(okButton, [this](Qt::MouseButton) { confirm(); });
    prepare();
}

void AboutBox::prepare() {
    const AppState& a = app();
    setWindowTitle(a.AppTitle);
    Label1->setText(a.AppTitle);
    // Each icon is drawn at its label's own size, so both pictures fill their 384-twip squares.
    for (QLabel* image : Image1) image->setPixmap(AppIcon().pixmap(image->size()));
    setWindowIcon(AppIcon());
    // Over the main window's right-hand panel, below its caption.
    if (main_) {
        // Window position, panel offset and margin are summed in twips and converted to pixels
        // once. For example, the window at 1000 twips and the panel at 8172 give a left edge of
        // 9262. The top edge also adds the caption height, so the box sits below the main window's
        // caption.
        const int left = qRound(TwX(main_->x())) + qRound(TwX(controlsFrame_.x())) + 90;
        const int top =
            qRound(TwY(main_->y())) + qRound(TwY(controlsFrame_.y())) + a.CaptionHeight + 60;
        move(PxX(left), PxY(top));
    }
}

void AboutBox::openUpgradesLink() {
    LaunchUrl(QString::fromLatin1(kUpgradesUrl));
    accept();
}

void AboutBox::confirm() {
    accept();
}

void AboutBox::keyReleased(int& keyCode) {
    if (keyCode == 112) keyCode = 0; // F1 has no meaning here
    if (keyCode == 27) reject();
}

// QDialog rejects on an Escape press; dropping the press leaves the closing to the release.
void AboutBox::keyPressEvent(QKeyEvent* e) {
    // Escape is handled on its release, as every key of the box.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void AboutBox::keyReleaseEvent(QKeyEvent* e) {
    // Only Escape and F1 get codes (27, 112). Every other key goes on to QDialog.
    int code = e->key() == Qt::Key_Escape ? 27 : e->key() == Qt::Key_F1 ? 112 : 0;
    if (code) {
        keyReleased(code);
        return;
    }
    QDialog::keyReleaseEvent(e);
}

} // namespace tw
