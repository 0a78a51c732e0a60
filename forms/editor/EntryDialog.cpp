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

    ContactLabel = MakeBoldLabel(this, "ContactLabel", "Name", QRect(72, 72, 2532, 264));
    Contact = MakeBox(this, "Contact", QRect(72, 324, 2604, 300), 40);
    NumberLabel = MakeBoldLabel(this, "NumberLabel", "Phone Number", QRect(72, 720, 2532, 264));
    Number = MakeBox(this, "Number", QRect(72, 972, 2604, 300), 25);
    EmailLabel = MakeBoldLabel(this, "EmailLabel", "Email", QRect(72, 1368, 2532, 264));
    Email = MakeBox(this, "Email", QRect(72, 1620, 2604, 300), 60);
    ColorLabel =
        MakeBoldLabel(this, "ColorLabel(0)", "Highlight Color", QRect(72, 2016, 2316, 264));
    BuildColorButtons(this, kEditorColorLefts, 2340, ColorOption, ColorGroup);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAutoDefault(false);
    OKBtn->setFocusPolicy(Qt::ClickFocus);
    PlaceTwips(OKBtn, QRect(72, 3492, 2604, 552));

    WireContactBoxes(this, Contact, Number, Email, [this] { confirm(); });
    connect(OKBtn, &QPushButton::clicked, this, &EntryDialog::confirm);
    for (int i = 0; i < 15; ++i)
        connect(ColorOption[size_t(i)], &QPushButton::clicked, this, [this, i] { colorChosen(i); });
    prepare();
}

std::optional<EntryFields> EditEntry(ContactEditor& editor, QWidget* mainWindow, int index,
                                     const EntryFields& entry) {
    EntryDialog dialog(editor, mainWindow, index, entry);
    services().dialogs->runModal(dialog);
    return dialog.editedEntry();
}

void EntryDialog::prepare() {
    const int preset = PaletteIndex(entry_.color);
    if (preset >= 0) ColorOption[size_t(preset)]->setChecked(true);
    setWindowIcon(AppIcon());
    setWindowTitle(app().AppTitle);

    const QRect mainRect = main_ ? OuterTwips(main_) : QRect(0, 0, 0, 1 << 20);
    const QPoint at =
        EntryDialogPlace(OuterTwips(&editor_), TwipsOf(editor_.ShowName[size_t(index_)]).top(),
                         QSize(kWidth, kHeight), mainRect);
    move(PxX(at.x()), PxY(at.y()));

    Contact->setText(entry_.name);
    Number->setText(entry_.number);
    Email->setText(entry_.email);
}

void EntryDialog::confirm() {
    if (Contact->text().isEmpty()) Contact->setText(QStringLiteral("Untitled"));
    EntryFields e{Contact->text(), Number->text(), Email->text(), entry_.color};
    if (const int chosen = ColorGroup->checkedId(); chosen >= 0) e.color = Palette[size_t(chosen)];
    edited_ = e;
    accept();
}

void EntryDialog::colorChosen(int) {
    if (!Contact->text().isEmpty() && Number->text().isEmpty())
        Number->setFocus();
    else if (!Contact->text().isEmpty() && Email->text().isEmpty())
        Email->setFocus();
    else
        Contact->setFocus();
}

} // namespace tw
