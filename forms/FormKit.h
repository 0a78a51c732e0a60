// Small builders shared by the forms: controls named as the layout tables
// name them and placed at their twips.
#pragma once

#include <QEvent>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tw {

// A plain-text label (markup in a contact's name is shown as it is).
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& twips);
// The same with a single border.
QLabel* MakeBoxedLabel(QWidget* parent, const char* name, const QRect& twips);
// A label in the bold captions' font.
QLabel* MakeBoldLabel(QWidget* parent, const char* name, const char* text, const QRect& twips);
QFrame* MakeFrame(QWidget* parent, const char* name, const QRect& twips);
// A button that takes the focus only when clicked and is never a default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& twips);
QLineEdit* MakeBox(QWidget* parent, const char* name, const QRect& twips, int maxLength);

// "MS Sans Serif" 7.8 bold: titles and the captions of the boxes.
QFont BoldSansSerif();
// "Small Fonts" 7: slots and floating buttons on screens of 96 dots per inch.
QFont SmallFonts();

// Mouse buttons as a bit set: 1 left, 2 right, 4 middle.
int ButtonBits(Qt::MouseButtons b);

// A press, move or release as the handlers take it: the buttons (held during
// a move, the one pressed or released otherwise) and the point in twips within
// the control; `pixels` is the same point in the control's pixels.
struct MouseArgs {
    QEvent::Type type;
    int button;
    double x;
    double y;
    QPoint pixels;
};
// The handlers' view of e; nothing for events other than a press, a move or a
// release.
std::optional<MouseArgs> MouseArgsOf(QEvent* e);

} // namespace tw
