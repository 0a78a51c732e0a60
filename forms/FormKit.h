// Small builders shared by the forms: controls named as the layout tables
// name them and placed at their twips.
#pragma once

#include <QFont>
#include <QRect>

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

} // namespace tw
