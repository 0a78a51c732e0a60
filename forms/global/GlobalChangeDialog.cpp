/*
 * Builds the modal dialog with two frames side by side: one replaces a phone number everywhere,
 * the other an email address. MakeSide builds each frame, and the constructor copies its widgets
 * into the members and installs this dialog as the event filter on the four boxes and both OK
 * buttons. The number change starts from the filter, on a mouse release over its button. The
 * address change starts from the button's clicked signal or from Enter. Both changes end in
 * report, which reloads the board and shows the count.
 */
#include "forms/global/GlobalChangeDialog.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/main/BackgroundSync.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "rules/EditorRules.h"
#include "rules/GlobalChange.h"
#include "storage/BoardLoad.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace tw {

namespace {

constexpr int kWidth = 6204;
constexpr int kHeight = 3000;

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// One side of the dialog: a frame with an old-value box, a new-value box and
// an OK button.
struct Side {
    QGroupBox* frame;
    QLabel* oldLabel;
    QLineEdit* oldBox;
    QLabel* newLabel;
    QLineEdit* newBox;
    QPushButton* ok;
};

// The label texts and object names are derived from the arguments: what "Number" with oldName
// "OldN" gives the text "Old Number" and the object name "OldNLabel".
Side MakeSide(QWidget* parent, int left, const char* title, const char* what, const char* oldName,
              const char* newName, const char* okName) {
    Side s{};
    s.frame = new QGroupBox(QString::fromLatin1(title), parent);
    PlaceTwips(s.frame, QRect(left, 108, 2892, 2820));
    const QByteArray oldText = QByteArray("Old ") + what;
    const QByteArray newText = QByteArray("New ") + what;
    s.oldLabel = MakeBoldLabel(s.frame, (QByteArray(oldName) + "Label").constData(),
                               oldText.constData(), QRect(144, 384, 2604, 252));
    s.oldBox = MakeBox(s.frame, oldName, QRect(144, 648, 2604, 300), 60);
    s.newLabel = MakeBoldLabel(s.frame, (QByteArray(newName) + "Label").constData(),
                               newText.constData(), QRect(144, 1392, 2604, 252));
    s.newBox = MakeBox(s.frame, newName, QRect(144, 1656, 2604, 300), 60);
    s.ok = MakeButton(s.frame, okName, "OK", QRect(144, 2232, 2604, 372));
    return s;
}

} // namespace

GlobalChangeDialog::GlobalChangeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GlobalChangeDialog"));
    SetFixedWindowFlags(this, Qt::Dialog, true);
    setModal(true);
    setFixedSize(PxX(kWidth), PxY(kHeight));

    // Each frame is 2892 twips wide, so the first spans 108 to 3000 and the second starts at 3204,
    // leaving 204 twips between them.
    const Side n = MakeSide(this, 108, " Change Phone Number ", "Number", "OldN", "NewN", "OKN");
    numberFrame = n.frame;
    oldNumberLabel = n.oldLabel;
    oldNumberBox = n.oldBox;
    newNumberLabel = n.newLabel;
    newNumberBox = n.newBox;
    changeNumberButton = n.ok;
    const Side a = MakeSide(this, 3204, " Change Email Address", "Address", "OldA", "NewA", "OKE");
    emailFrame = a.frame;
    oldEmailLabel = a.oldLabel;
    oldEmailBox = a.oldBox;
    newEmailLabel = a.newLabel;
    newEmailBox = a.newBox;
    changeEmailButton = a.ok;
    // The address change may also be started from the keyboard.
    changeEmailButton->setFocusPolicy(Qt::StrongFocus);
    // changeNumberButton gets no clicked connection; its action is started only in eventFilter.
    connect(changeEmailButton, &QPushButton::clicked, this, &GlobalChangeDialog::changeEmail);

    // The sink is placed at a negative x, outside the dialog. Focus is parked on it so that no box
    // keeps the focus after a change.
    focusSink = MakeHoldfocus(this, QRect(-500, 3300, 192, 84));
    for (QWidget* w :
         {static_cast<QWidget*>(oldNumberBox), static_cast<QWidget*>(newNumberBox),
          static_cast<QWidget*>(oldEmailBox), static_cast<QWidget*>(newEmailBox),
          static_cast<QWidget*>(changeNumberButton), static_cast<QWidget*>(changeEmailButton)})
        w->installEventFilter(this);
    prepare();
}

void GlobalChangeDialog::prepare() {
    setWindowIcon(AppIcon());
    setWindowTitle(app().AppTitle);
    const Screen& screen = *services().screen;
    // The dialog is centred in twips: the left edge is half of the screen width minus 6204, and
    // the top is found the same way from the height.
    move(PxX((screen.widthTwips() - kWidth) / 2), PxY((screen.heightTwips() - kHeight) / 2));
}

void GlobalChangeDialog::changeNumber() {
    focusSink->setFocus();
    // Nothing to dial in the old number: refused as a refused key is.
    if (NumberChangeRefused(oldNumberBox->text())) {
        PlayAlertSound();
        return;
    }
    // The count of replacements returned here is passed to report.
    report(ChangeNumberEverywhere(oldNumberBox->text(), newNumberBox->text()));
}

void GlobalChangeDialog::changeEmail() {
    focusSink->setFocus();
    report(ChangeAddressEverywhere(oldEmailBox->text(), newEmailBox->text()));
}

void GlobalChangeDialog::report(int count) {
    // Data is marked as written only when something changed. The board is still reloaded and the
    // message still shown when the count is zero.
    if (count > 0) DataWritten();
    LoadBoardOrExit();
    PlayAlertSound();
    services().dialogs->message(ChangesMadeText(count), app().AppTitle, MessageIcon::None);
}

bool GlobalChangeDialog::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::FocusIn:
        if (auto* box = qobject_cast<QLineEdit*>(o))
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        break;
    case QEvent::MouseButtonRelease:
        // Any mouse button counts, but only when it is released inside the button; a press dragged
        // off the button does nothing. The call is queued so that changeNumber runs after this
        // filter returns.
        if (o == changeNumberButton &&
            changeNumberButton->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()))
            QMetaObject::invokeMethod(this, &GlobalChangeDialog::changeNumber,
                                      Qt::QueuedConnection);
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Returning true consumes the Enter key, so the button is clicked only once.
        if (o == changeEmailButton && IsEnter(k->key())) {
            changeEmailButton->click();
            return true;
        }
        // The number boxes take only what a number is written with.
        if ((o == oldNumberBox || o == newNumberBox) && !k->text().isEmpty() &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const char16_t c = k->text().at(0).unicode();
            // Only the first character of the key text is checked. Control characters below 0x20
            // and DEL are let through so that editing keys still work, and Ctrl or Alt
            // combinations are skipped by the test above.
            if (c >= 0x20 && c != 0x7F && !NumberKeyAllowed(c)) {
                PlayAlertSound();
                return true;
            }
        }
        break;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // On release, Enter or Down moves from an old box to its new box, and Up moves back.
        const bool down = IsEnter(key) || key == Qt::Key_Down;
        if (o == oldNumberBox && down) newNumberBox->setFocus();
        if (o == oldEmailBox && down) newEmailBox->setFocus();
        if (o == newNumberBox && key == Qt::Key_Up) oldNumberBox->setFocus();
        if (o == newEmailBox && key == Qt::Key_Up) oldEmailBox->setFocus();
        break;
    }
    default:
        break;
    }
    // Events not consumed above go on to the base filter.
    return QDialog::eventFilter(o, e);
}

void GlobalChangeDialog::keyPressEvent(QKeyEvent* e) {
    // Esc does not close this dialog: only its close box does.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

} // namespace tw
