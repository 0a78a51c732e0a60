/*
 * Builds and runs the modal dialog that edits one additional entry of the contact editor. The
 * constructor lays out three text boxes, 15 colour buttons and an OK button in twips, connects
 * them and then calls prepare. prepare checks the colour button that matches the entry's colour,
 * places the dialog beside the editor's label for slot index_, and fills the boxes. confirm turns
 * the boxes and the checked colour into edited_ and accepts. EditEntry runs the dialog and returns
 * edited_, which stays empty unless confirm ran.
 */
#include "forms/editor/EntryDialog.h"

#include "forms/ColorOptions.h"
#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/editor/ContactEditor.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "rules/EditorRules.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tw {

namespace {

// frameGeometry includes the window frame, so the size is the outer one; each pixel value is
// converted to twips and rounded separately, because the placement works in twips.
QRect OuterTwips(const QWidget* w) {
    const QRect r = w->frameGeometry();
    return QRect(qRound(TwX(r.x())), qRound(TwY(r.y())), qRound(TwX(r.width())),
                 qRound(TwY(r.height())));
}

} // namespace

EntryDialog::EntryDialog(ContactEditor& editor, QWidget* mainWindow, int index,
                         const EntryFields& entry)
    : QDialog(&editor), editor_(editor), main_(mainWindow), index_(index), entry_(entry) {
    setObjectName(QStringLiteral("EntryDialog"));
    SetFixedWindowFlags(this, Qt::Dialog, true);
    setModal(true);
    setWindowTitle(QStringLiteral("Form1"));
    setFixedSize(PxX(kWidth), PxY(kHeight));

    nameLabel = MakeBoldLabel(this, "ContactLabel", "Name", QRect(72, 72, 2532, 264));
    nameBox = MakeBox(this, "Contact", QRect(72, 324, 2604, 300), 40);
    numberLabel = MakeBoldLabel(this, "NumberLabel", "Phone Number", QRect(72, 720, 2532, 264));
    numberBox = MakeBox(this, "Number", QRect(72, 972, 2604, 300), 25);
    emailLabel = MakeBoldLabel(this, "EmailLabel", "Email", QRect(72, 1368, 2532, 264));
    emailBox = MakeBox(this, "Email", QRect(72, 1620, 2604, 300), 60);
    colorLabel =
        MakeBoldLabel(this, "ColorLabel(0)", "Highlight Color", QRect(72, 2016, 2316, 264));
    BuildColorButtons(this, kEditorColorLefts, 2340, ColorOption, colorButtons);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKBtn"));
    okButton->setAutoDefault(false);
    okButton->setFocusPolicy(Qt::ClickFocus);
    PlaceTwips(okButton, QRect(72, 3492, 2604, 552));

    wireContactBoxes(this, nameBox, numberBox, emailBox, [this] { confirm(); });
    connect(okButton, &QPushButton::clicked, this, &EntryDialog::confirm);
    // A colour click only moves the focus; the colour itself is read from the button group when
    // confirm runs.
    for (int i = 0; i < 15; ++i)
        connect(ColorOption[size_t(i)], &QPushButton::clicked, this, [this, i] { colorChosen(i); });
    // prepare indexes editor_.entryLabels with index_, so index_ must be a valid slot of the
    // editor.
    prepare();
}

std::optional<EntryFields> EditEntry(ContactEditor& editor, QWidget* mainWindow, int index,
                                     const EntryFields& entry) {
    // The dialog lives on the stack, and its result is read after runModal returns; it is empty
    // when the dialog was left without OK.
    EntryDialog dialog(editor, mainWindow, index, entry);
    services().dialogs->runModal(dialog);
    return dialog.editedEntry();
}

void EntryDialog::prepare() {
    // A colour that is not in the palette gives a negative index; no button is then checked, so
    // confirm keeps entry_.color.
    const int preset = PaletteIndex(entry_.color);
    if (preset >= 0) ColorOption[size_t(preset)]->setChecked(true);
    setWindowIcon(AppIcon());
    setWindowTitle(app().AppTitle);

    // Without a main window, the rectangle starts at 0 and is 1 << 20 twips high, so the height
    // does not limit the placement.
    const QRect mainRect = main_ ? OuterTwips(main_) : QRect(0, 0, 0, 1 << 20);
    const QPoint at =
        EntryDialogPlace(OuterTwips(&editor_), TwipsOf(editor_.entryLabels[size_t(index_)]).top(),
                         QSize(kWidth, kHeight), mainRect);
    move(PxX(at.x()), PxY(at.y()));

    nameBox->setText(entry_.name);
    numberBox->setText(entry_.number);
    emailBox->setText(entry_.email);
}

void EntryDialog::confirm() {
    // An empty name is written back into the box as "Untitled" before the fields are read, so the
    // edited entry never has an empty name.
    if (nameBox->text().isEmpty()) nameBox->setText(QStringLiteral("Untitled"));
    EntryFields e{nameBox->text(), numberBox->text(), emailBox->text(), entry_.color};
    // checkedId is -1 when no button is checked, and the colour passed in is then kept.
    if (const int chosen = colorButtons->checkedId(); chosen >= 0)
        e.color = Palette[size_t(chosen)];
    edited_ = e;
    accept();
}

// The focus goes to the first empty box after the name. With the name "Ann" and no number, it goes
// to the number box; with a number but no email, to the email box; in every other case, including
// an empty name, to the name box.
void EntryDialog::colorChosen(int) {
    if (!nameBox->text().isEmpty() && numberBox->text().isEmpty())
        numberBox->setFocus();
    else if (!nameBox->text().isEmpty() && emailBox->text().isEmpty())
        emailBox->setFocus();
    else
        nameBox->setFocus();
}

} // namespace tw
