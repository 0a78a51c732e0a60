// Small builders shared by the forms: controls named as the layout tables
// name them and placed at their twips.
#pragma once

#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tw {

// The application's icon.
QIcon AppIcon();

// A plain-text label (markup in a contact's name is shown as it is).
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& twips);
// The same with a single border.
QLabel* MakeBoxedLabel(QWidget* parent, const char* name, const QRect& twips);
// A label in the bold captions' font.
QLabel* MakeBoldLabel(QWidget* parent, const char* name, const char* text, const QRect& twips);
QFrame* MakeFrame(QWidget* parent, const char* name, const QRect& twips);
// A button that takes the focus only when clicked and is never a default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& twips);

// The boxes whose text goes into a data file.
//
// A one-line box limits what the user types, pastes or drops to maxLength
// characters: an edit never makes the text longer than maxLength, or than it
// already was. Text set from code (a stored value) is kept whole however long
// it is, and the user can still shorten it. Undo and redo go back to texts the
// box has held.
//
// Both kinds of box keep out what the files (Windows-1252) cannot hold: a
// typed key or an input-method commit with such a character is refused with
// the alert sound; pasted or dropped text loses those characters, keeps the
// rest, and the user is told once per paste (kCharactersLeftOut, shown as soon
// as the event that pasted is done).
QLineEdit* MakeBox(QWidget* parent, const char* name, const QRect& twips, int maxLength);
// A multi-line notes box, without a length limit.
QPlainTextEdit* MakeNotesBox(QWidget* parent, const char* name, const QRect& twips);
extern const char* const kCharactersLeftOut;

// The pale yellow of the quick-help panels.
constexpr int32_t kHelpBack = 0x00C0FFFF;

// The window flags of a fixed-size window with a title and a close box; with
// `systemMenu` the window menu too. `kind` is Qt::Window or Qt::Dialog.
void SetFixedWindowFlags(QWidget* w, Qt::WindowType kind, bool systemMenu);

// The small box every form keeps out of sight: button handlers give it the
// focus first, so that no button keeps a focus frame.
QWidget* MakeHoldfocus(QWidget* parent, const QRect& twips);

// A quick-help panel: a frame in the help colour holding the bold title
// HelpLabel(0) and the word-wrapped body HelpLabel(1).
struct HelpPanel {
    QFrame* frame = nullptr;
    std::array<QLabel*, 2> labels{};
};
HelpPanel MakeHelpPanel(QWidget* parent, const char* name, const QRect& frame, const QRect& title,
                        const QRect& body);

// "MS Sans Serif" 7.8 bold: titles and the captions of the boxes.
QFont BoldSansSerif();
// The program's ordinary font with every property set, so that a control
// inside a bold frame does not take the frame caption's bold, family or size
// (an empty QFont sets nothing and inherits them all).
QFont PlainFont();
// "Small Fonts" 7: slots and floating buttons on screens of 96 dots per inch.
QFont SmallFonts();

// The mouse buttons the handlers know: left, right and middle.
Qt::MouseButtons HandledButtons(Qt::MouseButtons b);

// A press, move or release as the handlers take it: the buttons (held during
// a move, the one pressed or released otherwise) and the point in twips within
// the control; `pixels` is the same point in the control's pixels.
struct MouseArgs {
    QEvent::Type type;
    Qt::MouseButtons button;
    double x;
    double y;
    QPoint pixels;
};
// The handlers' view of e; nothing for events other than a press, a move or a
// release.
std::optional<MouseArgs> MouseArgsOf(QEvent* e);

// Calls handler(button) after any mouse button is released over w (the
// MouseUp event of a button), once the release itself has been handled.
void OnMouseUp(QWidget* w, std::function<void(Qt::MouseButton button)> handler);

} // namespace tw
