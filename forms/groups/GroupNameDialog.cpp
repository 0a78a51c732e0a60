/*
 * Edits a copy of a group's name record: the name text, bold, italic and background colour.
 * prepare copies the record into the controls, and confirm writes the controls back into name_ and
 * accepts. The caller then reads the result through nameRecord. The event filter on every child
 * makes an Enter release accept the dialog, and a click on a check box or colour button hands the
 * focus to focusSink.
 */
#include "forms/groups/GroupNameDialog.h"

#include "forms/ColorOptions.h"
#include "forms/FormKit.h"
#include "forms/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tw {

GroupNameDialog::GroupNameDialog(const GroupNameRecord& name, QWidget* parent)
    : QDialog(parent), name_(name) {
    setObjectName(QStringLiteral("GroupNameDialog"));
    SetFixedWindowFlags(this, Qt::Dialog, false);
    setFixedSize(PxX(2700), PxY(2880));

    notesBox = MakeBox(this, "notesBox", QRect(180, 72, 2316, 336), 60);
    notesBox->installEventFilter(this);

    boldCheck = new QCheckBox(QStringLiteral(" Bold"), this);
    boldCheck->setObjectName(QStringLiteral("BoldCheck"));
    PlaceTwips(boldCheck, QRect(180, 504, 984, 372));
    italicCheck = new QCheckBox(QStringLiteral("Italic"), this);
    italicCheck->setObjectName(QStringLiteral("ItalicCheck"));
    PlaceTwips(italicCheck, QRect(1404, 504, 984, 372));

    Label1 = new QLabel(QStringLiteral("Background Color"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceTwips(Label1, QRect(180, 972, 2316, 264));

    BuildColorButtons(this, {180, 648, 1116, 1584, 2052}, 1296, ColorOption, colorButtons);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKBtn"));
    okButton->setAutoDefault(false);
    PlaceTwips(okButton, QRect(180, 2412, 2325, 408));
    connect(okButton, &QPushButton::clicked, this, &GroupNameDialog::confirm);

    focusSink = MakeHoldfocus(this, QRect(-500, 3300, 192, 84));

    // Clicked check boxes and colours hand the focus on; Enter released on any
    // control accepts the dialog.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    prepare();
}

void GroupNameDialog::prepare() {
    setWindowIcon(AppIcon());
    setWindowTitle(QString());
    const GroupNameRecord& b = name_;
    // The record stores bold and italic as numbers; any nonzero value counts as checked, and
    // confirm writes back 1 or 0.
    boldCheck->setChecked(b.Bold != 0);
    italicCheck->setChecked(b.Italic != 0);
    // When the record's colour is not in the palette, no button is checked, and confirm then
    // leaves b.Color unchanged.
    const int preset = PaletteIndex(b.Color);
    if (preset >= 0) ColorOption[size_t(preset)]->setChecked(true);
    notesBox->setText(FieldText(b.Name));
}

void GroupNameDialog::confirm() {
    GroupNameRecord& b = name_;
    b.Bold = boldCheck->isChecked() ? 1 : 0;
    b.Italic = italicCheck->isChecked() ? 1 : 0;
    const int selected = colorButtons->checkedId();
    if (selected >= 0) b.Color = Palette[size_t(selected)];
    b.Name = MakeField(notesBox->text());
    accept();
}

bool GroupNameDialog::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Both the press and the release of Enter are consumed, and only the release accepts. The
        // isVisible test stops a release that arrives after the dialog has closed from confirming
        // again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (e->type() == QEvent::KeyRelease && isVisible()) confirm();
            return true;
        }
    }
    if (o == notesBox && e->type() == QEvent::FocusIn) {
        // The select-all is deferred to a later pass of the event loop, so that it runs after the
        // focus change has been handled.
        QTimer::singleShot(0, notesBox, [t = notesBox] { t->selectAll(); });
    } else if (e->type() == QEvent::MouseButtonRelease &&
               (o == boldCheck || o == italicCheck ||
                colorButtons->id(qobject_cast<QPushButton*>(o)) >= 0)) {
        // colorButtons->id gives -1 for any widget that is not in the group, a null pointer
        // included. The focus move is deferred so that it happens after the click has been
        // processed.
        QTimer::singleShot(0, focusSink, [h = focusSink] { h->setFocus(); });
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tw
