/*
 * Builds the options dialog, fills it from the settings record and writes each choice back as soon
 * as it is made. build creates every control in twips; each row of option buttons gets an
 * exclusive button group whose ids equal the stored setting values, so prepare can check a button
 * straight from a setting. An event filter on every child turns mouse moves into quick-help
 * lookups (helpKeyOf, then showOptionsHelp) and button releases into a queued clicked, which finds
 * the matching handler. Each handler stores one field of app().Settings, saves it with
 * SaveSettingsOrExit and then applies it.
 */
#include "forms/options/OptionsDialog.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "model/AppState.h"
#include "model/Board.h"
#include "platform/Platform.h"
#include "rules/HookControl.h"
#include "storage/BoardLoad.h"
#include "storage/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace tw {

namespace {

// The dialog's light green, for the form, its frames and its labels.
constexpr int32_t kOptionsBack = 0x00C0FFC0;

// A checkable push button that acts as an option button; its group id is the value stored for it.
// Without autoDefault it never becomes the dialog's default button, so Enter does not press it.
QPushButton* OptionButton(QWidget* parent, const QString& name, const QString& text,
                          const QRect& twips, QButtonGroup* group, int id) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setFont(PlainFont()); // not the bold of a frame's caption
    b->setFocusPolicy(Qt::ClickFocus);
    PlaceTwips(b, twips);
    group->addButton(b, id);
    return b;
}

// A group box whose bold caption names one option, with its buttons placed inside it in twips.
QGroupBox* CaptionedFrame(QWidget* parent, const char* name, const char* caption,
                          const QRect& twips) {
    auto* f = new QGroupBox(QString::fromLatin1(caption), parent);
    f->setObjectName(QLatin1String(name));
    f->setFont(BoldSansSerif());
    SetColors(f, kOptionsBack, kBlack);
    PlaceTwips(f, twips);
    return f;
}

// A borderless row: a bold caption and two option buttons.
QFrame* YesNoRow(QWidget* parent, const char* name, int top, const char* labelName,
                 const char* caption, QLabel*& label) {
    // The row is 348 twips high; the caption takes 60 to 3240 twips and the two option buttons go
    // at 3312 and 4284. The created label is passed back through label.
    QFrame* row = MakeFrame(parent, name, QRect(72, top, 5364, 348));
    SetColors(row, kOptionsBack, kBlack);
    label = MakeBoldLabel(row, labelName, caption, QRect(60, 120, 3180, 240));
    SetColors(label, kOptionsBack, kBlack);
    return row;
}

} // namespace

// build must run before prepare, because prepare checks buttons through the groups and controls
// that build creates.
OptionsDialog::OptionsDialog(QWidget* parent, std::function<void(bool)> showHelpPanel)
    : QDialog(parent), showHelpPanel_(std::move(showHelpPanel)) {
    setObjectName(QStringLiteral("OptionsDialog"));
    SetFixedWindowFlags(this, Qt::Dialog, true);
    setWindowTitle(QStringLiteral(" Options"));
    // The same 10716 × 4968 twips are used again in prepare to centre the dialog.
    setFixedSize(PxX(10716), PxY(4968));
    SetColors(this, kOptionsBack, kBlack);
    build();
    prepare();
}

void OptionsDialog::build() {
    // Id 0 is "On" and id 1 is "Off", stored as HelpOff, so a HelpOff of 0 means the quick help is
    // on.
    HelponoffFrame = YesNoRow(this, "HelponoffFrame", 108, "HelponoffText",
                              "Quick Help......................................", HelponoffText);
    helpGroup_ = new QButtonGroup(this);
    HelpOnOff[0] =
        OptionButton(HelponoffFrame, "HelpOnOff(0)", "On", QRect(3312, 6, 916, 336), helpGroup_, 0);
    HelpOnOff[1] = OptionButton(HelponoffFrame, "HelpOnOff(1)", "Off", QRect(4284, 6, 916, 336),
                                helpGroup_, 1);

    AutoMinimizeFrame =
        YesNoRow(this, "AutoMinimizeFrame", 540, "AutoMinimizeoptionText",
                 "Minimize after dialing.....................", AutoMinimizeoptionText);
    minimizeGroup_ = new QButtonGroup(this);
    AutoMinimizeOption[0] = OptionButton(AutoMinimizeFrame, "AutoMinimizeOption(0)", "No",
                                         QRect(3312, 6, 916, 336), minimizeGroup_, 0);
    AutoMinimizeOption[1] = OptionButton(AutoMinimizeFrame, "AutoMinimizeOption(1)", "Yes",
                                         QRect(4284, 6, 916, 336), minimizeGroup_, 1);

    FunctionFrame = CaptionedFrame(this, "FunctionFrame", "Activation - By Function Key ",
                                   QRect(132, 996, 5124, 720));
    functionGroup_ = new QButtonGroup(this);
    // FunctionOption[0] is never created and stays null; ids 1 to 12 are the stored FunctionKey
    // values.
    FunctionOption[1] = OptionButton(FunctionFrame, "FunctionOption(1)", "None",
                                     QRect(60, 300, 672, 336), functionGroup_, 1);
    for (int i = 2; i <= 12; ++i) {
        // F2 to F9 are 312 twips wide at 360-twip steps, so F2 starts at 780 and F9 ends at 3612.
        // The wider F10 to F12 start at 3660, 4140 and 4620, and F12 ends at 5052, inside the
        // 5124-twip frame.
        const int left = i <= 9 ? 780 + (i - 2) * 360 : 3660 + (i - 10) * 480;
        const int width = i <= 9 ? 312 : 432;
        FunctionOption[size_t(i)] = OptionButton(
            FunctionFrame, QStringLiteral("FunctionOption(%1)").arg(i),
            QStringLiteral("F%1").arg(i), QRect(left, 300, width, 336), functionGroup_, i);
    }

    EdgeFrame = CaptionedFrame(this, "EdgeFrame", "Actvation - By Screen Edge Button",
                               QRect(132, 1776, 5124, 720));
    // The edge check boxes belong to no group, so any number of edges can be on together.
    const auto edge = [this](const char* name, const char* text, int left) {
        auto* box = new QCheckBox(QString::fromLatin1(text), EdgeFrame);
        box->setObjectName(QLatin1String(name));
        box->setFont(PlainFont());
        box->setCursor(Qt::PointingHandCursor);
        box->setFocusPolicy(Qt::ClickFocus);
        SetColors(box, kOptionsBack, kBlack);
        PlaceTwips(box, QRect(left, 300, 900, 336));
        return box;
    };
    TopOption = edge("TopOption", "Top", 648);
    LeftOption = edge("LeftOption", "Left", 1584);
    RightOption = edge("RightOption", "Right", 2520);
    BottomOption = edge("BottomOption", "Bottom", 3456);

    Usersframe =
        CaptionedFrame(this, "Usersframe", "Contact Data Location", QRect(144, 2592, 5124, 1516));
    dataGroup_ = new QButtonGroup(this);
    // Its text stays empty until prepare adds the user's name.
    DataOption[0] = OptionButton(Usersframe, "DataOption(0)", QString(), QRect(108, 324, 4872, 480),
                                 dataGroup_, 0);
    DataOption[1] = OptionButton(Usersframe, "DataOption(1)",
                                 QStringLiteral("Administrator User's Common Data"),
                                 QRect(108, 864, 4872, 480), dataGroup_, 1);

    ModemFrame = CaptionedFrame(this, "ModemFrame", "Modem Port ", QRect(144, 4212, 7068, 696));
    modemGroup_ = new QButtonGroup(this);
    ModemOption[0] = OptionButton(ModemFrame, "ModemOption(0)", QStringLiteral("Auto-Find"),
                                  QRect(108, 252, 1056, 336), modemGroup_, 0);
    // Id i is port i, with Auto-Find as 0. Com 1 starts at 1224 twips, and Com 7 starts at 1224 +
    // 6 × 828 = 6192 and ends at 6960, inside the 7068-twip frame.
    for (int i = 1; i <= 7; ++i)
        ModemOption[size_t(i)] = OptionButton(
            ModemFrame, QStringLiteral("ModemOption(%1)").arg(i), QStringLiteral("Com %1").arg(i),
            QRect(1224 + (i - 1) * 828, 252, 768, 336), modemGroup_, i);

    const HelpPanel help = MakeHelpPanel(this, "HelpFrame", QRect(5436, 108, 5124, 3996),
                                         QRect(72, 72, 4944, 228), QRect(72, 324, 4944, 3444));
    helpFrame = help.frame;
    helpLabels = help.labels;

    okButton = MakeButton(this, "OKBtn", "Close", QRect(7272, 4308, 3324, 588));
    connect(okButton, &QPushButton::clicked, this, &OptionsDialog::confirm);
    // It sits outside the dialog's 10716 × 4968 client area; the handlers give it the focus so
    // that no option button keeps a focus frame.
    focusSink = MakeHoldfocus(this, QRect(-500, 5300, 192, 84));

    // Only children that exist at this point get the filter. Mouse tracking makes MouseMove arrive
    // with no button held, which the hover help needs.
    for (QWidget* w : findChildren<QWidget*>()) {
        w->installEventFilter(this);
        w->setMouseTracking(true);
    }
}

void OptionsDialog::prepare() {
    const AppState& a = app();
    const SettingsRecord& s = a.Settings;
    setWindowIcon(AppIcon());
    const Screen& screen = *services().screen;
    // Centres the dialog in twips before converting to pixels: on a 15360 × 11520-twip screen it
    // goes to (2322, 3276).
    move(PxX((screen.widthTwips() - 10716) / 2), PxY((screen.heightTwips() - 4968) / 2));

    DataOption[0]->setText(a.UserName + QStringLiteral("'s Private Data"));
    // Only administrators can pick the common data folder; the event filter ignores releases on a
    // disabled button.
    DataOption[1]->setEnabled(a.IsAdministrator);
    // A stored value with no matching id, such as FunctionKey 0, leaves the whole group unchecked.
    if (QAbstractButton* b = dataGroup_->button(s.DataLocation)) b->setChecked(true);
    if (QAbstractButton* b = minimizeGroup_->button(s.AutoMinimize)) b->setChecked(true);
    if (QAbstractButton* b = modemGroup_->button(s.ModemPort)) b->setChecked(true);
    if (QAbstractButton* b = functionGroup_->button(s.FunctionKey)) b->setChecked(true);
    if (QAbstractButton* b = helpGroup_->button(s.HelpOff)) b->setChecked(true);
    // Only the value 1 checks an edge box; any other value leaves it clear.
    TopOption->setChecked(s.EdgeTop == 1);
    BottomOption->setChecked(s.EdgeBottom == 1);
    LeftOption->setChecked(s.EdgeLeft == 1);
    RightOption->setChecked(s.EdgeRight == 1);

    // Which device each number is on this machine.
    if (const SerialPort* serial = services().serial) {
        for (int i = 1; i <= 7; ++i) {
            const QString device = serial->describePort(i);
            ModemOption[size_t(i)]->setToolTip(device.isEmpty() ? QStringLiteral("No device")
                                                                : device);
        }
    }
    // Forgets the key shown last, so the first hover after prepare always fills the panel.
    quickHelp.reset();
}

void OptionsDialog::quickHelpOptionClicked(int index) {
    focusSink->setFocus();
    app().Settings.HelpOff = int16_t(index);
    SaveSettingsOrExit();
    // Index 0 is "On", so the main window's help panel is shown for On and the large Minimize
    // button for Off.
    if (showHelpPanel_) showHelpPanel_(index == 0);
}

void OptionsDialog::autoMinimizeClicked(int index) {
    focusSink->setFocus();
    app().Settings.AutoMinimize = int16_t(index);
    SaveSettingsOrExit();
}

void OptionsDialog::functionKeyChosen(int index) {
    focusSink->setFocus();
    app().Settings.FunctionKey = int16_t(index);
    SaveSettingsOrExit();
    // Applies the new key at once when a keyboard hook service exists; the setting is saved in
    // either case.
    if (KeyboardHook* hook = services().hook) ConfigureHook(*hook, index);
}

void OptionsDialog::edgeOptionClicked(QCheckBox* box) {
    SettingsRecord& s = app().Settings;
    // The box has already handled its own release, because clicked is queued, so isChecked is its
    // new state.
    const int16_t on = box->isChecked() ? 1 : 0;
    if (box == TopOption) s.EdgeTop = on;
    if (box == LeftOption) s.EdgeLeft = on;
    if (box == RightOption) s.EdgeRight = on;
    if (box == BottomOption) s.EdgeBottom = on;
    SaveSettingsOrExit();
    if (isVisible()) focusSink->setFocus();
}

void OptionsDialog::dataLocationChosen(int index) {
    focusSink->setFocus();
    app().Settings.DataLocation = int16_t(index);
    SaveSettingsOrExit();
    // The settings are saved first; every slot of all three columns is then emptied and repainted
    // so that no contact from the previous location stays on the board before the new folder is
    // selected.
    Board& b = board();
    for (int c = 1; c <= kColumns; ++c)
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            b.slot(c, i) = SlotLabel{};
            b.notifySlot(c, i);
        }
    SelectDataFolderOrExit();
}

void OptionsDialog::modemPortChosen(int index) {
    focusSink->setFocus();
    app().Settings.ModemPort = int16_t(index);
    SaveSettingsOrExit();
}

void OptionsDialog::confirm() {
    focusSink->setFocus();
    accept();
}

// 27 is what keyReleaseEvent passes for Esc; reject closes the dialog, while Close uses accept.
void OptionsDialog::keyReleased(int keyCode) {
    if (keyCode == 27) reject();
}

void OptionsDialog::keyPressEvent(QKeyEvent* e) {
    // Esc closes the dialog on its release (keyReleased), not on its press:
    // closed on the press, the release would reach the main window.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void OptionsDialog::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        keyReleased(27);
        return;
    }
    QDialog::keyReleaseEvent(e);
}

// take gives no text when key is the one shown last, so moving within one row leaves the panel as
// it is.
void OptionsDialog::showOptionsHelp(OptionsHelp key) {
    if (const std::optional<HelpText> t = quickHelp.take(key)) {
        helpLabels[0]->setText(t->title);
        helpLabels[1]->setText(t->body);
    }
}

// Data location is tested first because only its controls set quietWithModifiers. Every other
// control gives its key whatever modifiers are held.
std::optional<OptionsHelp> OptionsDialog::helpKeyOf(QObject* o, bool& quietWithModifiers) const {
    quietWithModifiers = false;
    for (QPushButton* b : DataOption)
        if (o == b) quietWithModifiers = true;
    if (o == Usersframe) quietWithModifiers = true;
    if (quietWithModifiers) return OptionsHelp::DataLocation;
    for (QPushButton* b : ModemOption)
        if (o == b) return OptionsHelp::ModemPort;
    if (o == ModemFrame) return OptionsHelp::ModemPort;
    for (QPushButton* b : FunctionOption)
        if (b && o == b) return OptionsHelp::FunctionKey;
    if (o == FunctionFrame) return OptionsHelp::FunctionKey;
    if (o == TopOption || o == LeftOption || o == RightOption || o == BottomOption)
        return OptionsHelp::ScreenEdges;
    if (o == AutoMinimizeOption[0] || o == AutoMinimizeOption[1] || o == AutoMinimizeoptionText)
        return OptionsHelp::AutoMinimize;
    if (o == HelpOnOff[0] || o == HelpOnOff[1] || o == HelponoffText)
        return OptionsHelp::QuickHelpSwitch;
    // Hovering the panel itself shows help about the panel.
    if (o == helpFrame || o == helpLabels[0] || o == helpLabels[1]) return OptionsHelp::HelpPanel;
    return std::nullopt;
}

// Compares o with each control; an option's index is its stored value, so FunctionOption(3), "F3",
// stores FunctionKey 3.
void OptionsDialog::clicked(QObject* o) {
    for (int i = 0; i < 2; ++i) {
        if (o == HelpOnOff[size_t(i)]) quickHelpOptionClicked(i);
        if (o == AutoMinimizeOption[size_t(i)]) autoMinimizeClicked(i);
        if (o == DataOption[size_t(i)]) dataLocationChosen(i);
    }
    for (int i = 1; i <= 12; ++i)
        if (o == FunctionOption[size_t(i)]) functionKeyChosen(i);
    for (int i = 0; i <= 7; ++i)
        if (o == ModemOption[size_t(i)]) modemPortChosen(i);
    for (QCheckBox* box : {TopOption, LeftOption, RightOption, BottomOption})
        if (o == box) edgeOptionClicked(box);
}

bool OptionsDialog::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseMove) {
        bool quiet = false;
        const std::optional<OptionsHelp> key = helpKeyOf(o, quiet);
        const bool modifiers = (static_cast<QMouseEvent*>(e)->modifiers() &
                                (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
        // With Shift, Ctrl or Alt held over a data-location control, the panel is not updated.
        if (key && !(quiet && modifiers)) showOptionsHelp(*key);
    } else if (e->type() == QEvent::MouseButtonRelease) {
        // Any mouse button: an option button is selected at once, a check
        // box takes its new state from its own release; the option follows.
        auto* w = qobject_cast<QAbstractButton*>(o);
        const auto* m = static_cast<QMouseEvent*>(e);
        // A release outside the button's rect, after the pointer has been dragged off it, does
        // nothing, and so does a release on a disabled button.
        if (w && w->isEnabled() && w->rect().contains(m->position().toPoint())) {
            // Checking the button in its exclusive group unchecks the others.
            if (auto* button = qobject_cast<QPushButton*>(o); button && button->isCheckable())
                button->setChecked(true);
            // Queued, so the handler runs only after the widget has received this release, which
            // lets a check box toggle first.
            QMetaObject::invokeMethod(
                this, [this, o] { clicked(o); }, Qt::QueuedConnection);
        }
    }
    // The event is not consumed; the widget still receives it.
    return QDialog::eventFilter(o, e);
}

} // namespace tw
