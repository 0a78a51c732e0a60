#include "forms/editor/ContactEditor.h"

#include "forms/ColorOptions.h"
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/editor/EntryDialog.h"
#include "model/AppState.h"
#include "model/Board.h"
#include "platform/Platform.h"
#include "rules/BoardActions.h"
#include "rules/EditorRules.h"
#include "storage/Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <map>
#include <set>

namespace tw {

namespace {

constexpr int kFloatWidth = 612;

// A board slot patched after a save: name, number and email trimmed.
SlotLabel SlotLabelOf(const ContactRecord& r) {
    SlotLabel s;
    s.caption = TrimSpaces(FieldText(r.Name));
    s.backColor = IsPaletteColor(r.Color) ? r.Color : kWhite;
    s.tag = MakeTag(TrimSpaces(FieldText(r.Number)), TrimSpaces(FieldText(r.Email)));
    return s;
}

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void WireContactBoxes(QDialog* form, QLineEdit* contact, QLineEdit* number, QLineEdit* email,
                      std::function<void()> onEmailEnter) {
    auto* tap = new EventTap(
        [=](QObject* o, QEvent* e) {
            if (e->type() == QEvent::FocusIn) {
                auto* box = static_cast<QLineEdit*>(o);
                QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
                return false;
            }
            if (e->type() != QEvent::KeyPress) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            const int key = k->key();
            if (o == number && !k->text().isEmpty() &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const char16_t c = k->text().at(0).unicode();
                const bool typed = c >= 0x20 && c != 0x7F;
                if (typed && !NumberKeyAllowed(c)) {
                    PlayAlertSound();
                    return true;
                }
            }
            const bool down = IsEnter(key) || key == Qt::Key_Down;
            if (o == contact && down) {
                number->setFocus();
                return true;
            }
            if (o == number && down) {
                email->setFocus();
                return true;
            }
            if (o == number && key == Qt::Key_Up) {
                contact->setFocus();
                return true;
            }
            if (o == email && IsEnter(key)) {
                onEmailEnter();
                return true;
            }
            if (o == email && key == Qt::Key_Up) {
                number->setFocus();
                return true;
            }
            return false;
        },
        form);
    for (QLineEdit* box : {contact, number, email}) box->installEventFilter(tap);
}

ContactEditor::ContactEditor(int column, int slot, QWidget* mainWindow)
    : QDialog(nullptr), main_(mainWindow), column_(column), slot_(slot) {
    setObjectName(QStringLiteral("ContactEditor"));
    SetFixedWindowFlags(this, Qt::Dialog, true);
    setModal(true);
    setWindowTitle(QStringLiteral(" Contact"));
    showColor_.fill(kWhite);
    build();
    connectEvents();
    board().clearEditorSlot = [this](int index, int32_t saved) { clearSlot(index, saved); };
    prepare();
}

ContactEditor::~ContactEditor() {
    timer1.stop();
    board().clearEditorSlot = nullptr;
    if (board().HoverMark.Kind == 4) board().HoverMark.Kind = 0;
}

void ContactEditor::build() {
    setFixedSize(PxX(11904), PxY(8100));

    const HelpPanel help = MakeHelpPanel(this, "HelpFrame", QRect(72, 72, 2604, 3684),
                                         QRect(36, 108, 2352, 228), QRect(36, 576, 2316, 3108));
    HelpFrame = help.frame;
    HelpLabel = help.labels;

    ContactLabel = MakeLabel(this, "ContactLabel", "Name", QRect(72, 3852, 2532, 264));
    Contact = MakeBox(this, "Contact", QRect(72, 4104, 2604, 300), 40);
    NumberLabel = MakeLabel(this, "NumberLabel", "Phone Number", QRect(72, 4500, 2532, 264));
    Number = MakeBox(this, "Number", QRect(72, 4752, 2028, 300), 25);
    dialMainButton = MakeButton(this, "dialMainButton", "Dial", QRect(2124, 4752, 552, 300));
    EmailLabel = MakeLabel(this, "EmailLabel", "Email", QRect(72, 5148, 2532, 264));
    Email = MakeBox(this, "Email", QRect(72, 5400, 2028, 300), 60);
    emailMainButton = MakeButton(this, "emailMainButton", "Email", QRect(2124, 5400, 552, 300));
    ColorLabel = MakeLabel(this, "ColorLabel(0)", "Highlight Color", QRect(72, 5796, 2316, 264));
    for (QLabel* l : {ContactLabel, NumberLabel, EmailLabel, ColorLabel})
        l->setFont(BoldSansSerif());
    BuildColorButtons(this, kEditorColorLefts, 6120, ColorOption, ColorGroup);
    saveAndCloseButton =
        MakeButton(this, "saveAndCloseButton", "Save and Exit", QRect(72, 7272, 2604, 768));

    for (int k = 0; k < 2; ++k) {
        const QByteArray name = QStringLiteral("notesBox(%1)").arg(k).toLatin1();
        QPlainTextEdit* t = MakeNotesBox(this, name.constData(), QRect(2736, 72, 6420, 7608));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        notesBox[size_t(k)] = t;
    }
    QFont large(QStringLiteral("MS Sans Serif"));
    large.setPointSizeF(9.6);
    notesBox[1]->setFont(large);

    saveAndContinueButton = MakeButton(this, "saveAndContinueButton", "Save and Continue",
                                       QRect(2736, 7740, 1776, 300));
    BoldFrame = new QFrame(this);
    BoldFrame->setObjectName(QStringLiteral("BoldFrame"));
    PlaceTwips(BoldFrame, QRect(4608, 7740, 3180, 300));
    BoldCheck = new QCheckBox(QStringLiteral("Use large font in freehand notes area"), BoldFrame);
    BoldCheck->setObjectName(QStringLiteral("BoldCheck"));
    BoldCheck->setFocusPolicy(Qt::ClickFocus);
    PlaceTwips(BoldCheck, QRect(36, 36, 2964, 192));
    printButton =
        MakeButton(this, "printButton", "P     Print     L", QRect(7884, 7740, 1300, 300));

    ShowFrame = new QFrame(this);
    ShowFrame->setObjectName(QStringLiteral("ShowFrame"));
    ShowFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    PlaceTwips(ShowFrame, QRect(9252, 72, 2604, 696));
    ShowLabel[0] = MakeLabel(ShowFrame, "ShowLabel(0)", "", QRect(36, 72, 2496, 240));
    ShowLabel[1] = MakeLabel(ShowFrame, "ShowLabel(1)", "", QRect(36, 360, 2496, 240));
    for (int i = 0; i < 25; ++i) {
        const QByteArray name = QStringLiteral("ShowName(%1)").arg(i).toLatin1();
        QLabel* l = MakeLabel(this, name.constData(), "", QRect(9252, 900 + 252 * i, 2604, 240));
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        SetColors(l, kWhite, kBlack);
        ShowName[size_t(i)] = l;
    }
    DialButton = MakeButton(this, "DialButton", "Dial", QRect(0, 0, kFloatWidth, 240));
    EmailButton = MakeButton(this, "EmailButton", "Email", QRect(0, 0, kFloatWidth, 240));
    DialButton->hide();
    EmailButton->hide();

    Trash = new QFrame(this);
    Trash->setObjectName(QStringLiteral("Trash"));
    Trash->setFrameStyle(QFrame::Box | QFrame::Plain);
    PlaceTwips(Trash, QRect(9252, 7236, 2604, 804));
    trashLabel = MakeLabel(Trash, "trashLabel(0)", "Trash", QRect(0, 282, 2604, 240));
    trashLabel->setAlignment(Qt::AlignCenter);
    trashLabel->setFont(BoldSansSerif());

    focusSink = MakeHoldfocus(this, QRect(4968, 8784, 192, 120));
    Prt = MakeLabel(this, "Prt", "", QRect(108, 8460, 11748, 264));
    QFont prt(QStringLiteral("MS Sans Serif"));
    prt.setPointSize(12);
    Prt->setFont(prt);

    timer1.setInterval(200);
}

void ContactEditor::connectEvents() {
    drag_ = new ManualDrag(this);
    drag_->dropped = [this](QWidget* target, QWidget* label) { dropOn(target, label); };

    WireContactBoxes(this, Contact, Number, Email, [this] { saveAndClose(); });
    connect(saveAndCloseButton, &QPushButton::clicked, this, [this] {
        focusSink->setFocus();
        saveAndClose();
    });
    connect(saveAndContinueButton, &QPushButton::clicked, this, &ContactEditor::saveAndContinue);
    connect(BoldCheck, &QCheckBox::clicked, this, &ContactEditor::boldClicked);
    connectPrint();
    connectDialAndClip();
    for (int i = 0; i < 15; ++i)
        connect(ColorOption[size_t(i)], &QPushButton::clicked, this, [this, i] { colorChosen(i); });
    connect(&timer1, &QTimer::timeout, this, &ContactEditor::timer1_Timer);

    std::map<QObject*, QString> helpKeys = {
        {HelpFrame, "help"},
        {HelpLabel[0], "help"},
        {HelpLabel[1], "help"},
        {Contact, "contact"},
        {ContactLabel, "contact"},
        {Number, "number"},
        {NumberLabel, "number"},
        {Email, "em"},
        {EmailLabel, "em"},
        {ColorLabel, "color"},
        {notesBox[0]->viewport(), "txt"},
        {notesBox[1]->viewport(), "txt"},
        {dialMainButton, "d"},
        {emailMainButton, "e"},
        {saveAndCloseButton, "s"},
        {saveAndContinueButton, "bl"},
        {BoldFrame, "bl"},
        {BoldCheck, "bl"},
        {printButton, "pr"},
        {ShowFrame, "sf"},
        {ShowLabel[0], "sf"},
        {ShowLabel[1], "sf"},
        {Trash, "trash"},
        {trashLabel, "trash"},
    };
    for (QPushButton* b : ColorOption) helpKeys[b] = QStringLiteral("color");
    const std::set<QObject*> exits = {Trash, trashLabel, ShowFrame, ShowLabel[0], ShowLabel[1]};

    auto* tap = new EventTap(
        [this, helpKeys, exits](QObject* o, QEvent* e) {
            const std::optional<MouseArgs> mouse = MouseArgsOf(e);
            if (!mouse) return false;
            const auto [type, button, x, y, pixels] = *mouse;
            lastPointer_ = static_cast<QWidget*>(o)->mapTo(this, pixels);
            for (int i = 0; i < 25; ++i) {
                if (o != ShowName[size_t(i)]) continue;
                if (type == QEvent::MouseButtonPress) entryPressed(i, button, x, y);
                if (type == QEvent::MouseMove) entryMouseMoved(i, button, x, y);
                if (type == QEvent::MouseButtonRelease) entryReleased(i, button, x, y);
                return true;
            }
            if (o == DialButton || o == EmailButton) {
                if (type == QEvent::MouseButtonPress) entryPressed(-1, button, x, y);
                if (type == QEvent::MouseMove) {
                    if (o == DialButton)
                        dialButtonMouseMoved(button, x, y);
                    else
                        emailButtonMouseMoved(button, x, y);
                }
                return false;
            }
            if (type == QEvent::MouseMove) {
                auto it = helpKeys.find(o);
                if (it != helpKeys.end()) showQuickHelp(it->second);
            }
            if (type == QEvent::MouseButtonRelease && exits.count(o)) {
                saveAndClose();
                return true;
            }
            return false;
        },
        this);
    std::vector<QWidget*> watched = {DialButton, EmailButton};
    for (QLabel* l : ShowName) watched.push_back(l);
    for (const auto& [o, key] : helpKeys) watched.push_back(static_cast<QWidget*>(o));
    for (QWidget* w : watched) {
        w->setMouseTracking(true);
        w->installEventFilter(tap);
    }
}

void ContactEditor::prepare() {
    AppState& a = app();
    if (services().screen->twipsPerPixelX() == 15) {
        DialButton->setFont(SmallFonts());
        EmailButton->setFont(SmallFonts());
        QRect p = TwipsOf(printButton);
        p.setWidth(p.width() - 20);
        PlaceTwips(printButton, p);
        for (int i = 0; i < 25; ++i) {
            QLabel* l = ShowName[size_t(i)];
            l->setFont(SmallFonts());
            PlaceTwips(l, TwipsOf(l).translated(0, ShowNameShift(i)));
        }
    }
    setWindowIcon(AppIcon());
    if (main_) move(main_->pos());

    const bool large = a.Settings.LargeNotesFont == 1;
    BoldCheck->setChecked(large);
    notesBox[1]->setVisible(large);
    notesBox[0]->setVisible(!large);

    const int group = a.Settings.columnGroup(column_);
    const EditorContent content = LoadEditorContent(group, slot_);
    showContact(content.stored, &content.notes);
    timer1.start();
}

void ContactEditor::showContact(const ContactVersion& v, const QString* notes) {
    loaded_ = v;
    record_ = v.record;
    const ContactRecord& r = record_;
    const QString notesText = notes ? *notes : NotesFromFile(v.notes);
    if (NotesBox()->toPlainText() != notesText) NotesBox()->setPlainText(notesText);

    const int preset = PaletteIndex(IsPaletteColor(r.Color) ? r.Color : kWhite);
    if (preset >= 0) ColorOption[size_t(preset)]->setChecked(true);
    const auto setBox = [](QLineEdit* box, const QString& text) {
        if (box->text() != text) box->setText(text);
    };
    setBox(Contact, FieldText(r.Name));
    setBox(Number, FieldText(r.Number));
    setBox(Email, FieldText(r.Email));

    for (int i = 0; i < 25; ++i) {
        const auto k = size_t(i);
        const int32_t c = r.ExtraColor[k];
        SetShowName(i, FieldText(r.ExtraName[k]), IsPaletteColor(c) ? c : kWhite);
    }
    shown_ = fields();
}

EditorFields ContactEditor::fields() const {
    return {Contact->text(), Number->text(), Email->text(), chosenColor(),
            NotesBox()->toPlainText()};
}

void ContactEditor::done(int r) {
    if (!unloaded_) {
        if (!saveAndUnload()) return; // the text stays for another try
        unloaded_ = true;
    }
    QDialog::done(r);
}

bool ContactEditor::saveAndUnload() {
    timer1.stop();
    if (!saveContact()) {
        timer1.start();
        return false;
    }
    return true;
}

QPlainTextEdit* ContactEditor::NotesBox() const {
    return BoldCheck->isChecked() ? notesBox[1] : notesBox[0];
}

int32_t ContactEditor::chosenColor() const {
    for (int i = 0; i < 15; ++i)
        if (ColorOption[size_t(i)]->isChecked()) return Palette[size_t(i)];
    return kWhite;
}

bool ContactEditor::saveContact() {
    AppState& a = app();
    Board& b = board();
    ClearHover();
    b.HoverMark.Kind = 0;

    const int slot = slot_;
    const int group = a.Settings.columnGroup(column_);
    const ContactVersion edited = EditedVersion(loaded_, record_, shown_, fields());
    const EditorSave saved = SaveEditorContent(group, slot, loaded_, edited);
    if (!saved.written || saved.noRoom) {
        PlayAlertSound();
        services().dialogs->message(!saved.written ? SaveFailureText(saved.written.error())
                                                   : SecondVersionText(saved),
                                    a.AppTitle, MessageIcon::Exclamation);
        return false;
    }

    // The editor goes on from what the slot holds now: the contact merged
    // with what was saved meanwhile, the name "Untitled" when it was blank.
    showContact(saved.saved);
    const ContactRecord& r = saved.saved.record;
    ShowInEveryColumn(group, slot, SlotLabelOf(r));
    if (saved.copyGroup >= 0) {
        ShowInEveryColumn(saved.copyGroup, saved.copySlot, SlotLabelOf(saved.copy));
        PlayAlertSound();
        services().dialogs->message(SecondVersionText(saved), a.AppTitle, MessageIcon::Information);
    }
    return true;
}

void ContactEditor::saveAndClose() {
    if (!unloaded_) done(QDialog::Accepted);
}

void ContactEditor::saveAndContinue() {
    focusSink->setFocus();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    saveContact();
    QApplication::restoreOverrideCursor();
}

void ContactEditor::boldClicked() {
    const bool large = BoldCheck->isChecked();
    QPlainTextEdit* shown = notesBox[large ? 1 : 0];
    QPlainTextEdit* hidden = notesBox[large ? 0 : 1];
    shown->setPlainText(hidden->toPlainText());
    shown->show();
    hidden->hide();
    app().Settings.LargeNotesFont = large ? 1 : 0;
    SaveSettingsOrExit();
    shown->setFocus();
}

void ContactEditor::colorChosen(int) {
    switch (FocusAfterColor(Contact->text(), Number->text(), Email->text())) {
    case FocusBox::Number:
        Number->setFocus();
        break;
    case FocusBox::Email:
        Email->setFocus();
        break;
    case FocusBox::Contact:
        Contact->setFocus();
        break;
    }
}

void ContactEditor::timer1_Timer() {
    const QString name = Contact->text();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Contact")
                                  : QStringLiteral("Contact - ") + name);
    dialMainButton->setEnabled(!Number->text().isEmpty());
    emailMainButton->setEnabled(!Email->text().isEmpty());
}

void ContactEditor::showQuickHelp(const QString& key) {
    if (auto text = HelpState.take(key, &EditorHelpText)) {
        HelpLabel[0]->setText(text->title);
        HelpLabel[1]->setText(text->body);
    }
}

void ContactEditor::SetShowName(int index, const QString& caption, int32_t color) {
    QLabel* l = ShowName[size_t(index)];
    l->setText(caption);
    showColor_[size_t(index)] = color;
    SetColors(l, color, kBlack);
}

void ContactEditor::clearSlot(int index, int32_t savedColor) {
    showColor_[size_t(index)] = savedColor;
    SetColors(ShowName[size_t(index)], savedColor, kBlack);
    DialButton->hide();
    EmailButton->hide();
    ShowLabel[0]->clear();
    ShowLabel[1]->clear();
}

void ContactEditor::entryPressed(int, int, double x, double y) {
    RecordMouseDown(x, y);
}

void ContactEditor::entryMouseMoved(int index, int button, double x, double y) {
    Board& b = board();
    QLabel* label = ShowName[size_t(index)];
    const bool filled = !label->text().isEmpty();
    if (PassesDragThreshold(button, b.DragState, x, y) && filled) {
        startDrag(label, lastPointer_);
        return;
    }
    showQuickHelp(QStringLiteral("ss"));
    const SlotRef here{4, int16_t(index)};
    if (b.PointedSlot == here) return;
    ClearHover();
    if (filled) {
        b.HoverMark = {4, int16_t(index), showColor_[size_t(index)]};
        showColor_[size_t(index)] = kSysHighlight;
        SetColors(label, kSysHighlight, kSysHighlightText);
    }
    b.PointedSlot = here;

    const ContactRecord& r = record_;
    const QString email = FieldText(r.ExtraEmail[size_t(index)]);
    const QString number = FieldText(r.ExtraNumber[size_t(index)]);
    const QRect slot = TwipsOf(label);
    const int right = slot.left() + slot.width();
    if (!email.isEmpty()) {
        PlaceTwips(EmailButton, QRect(right - kFloatWidth, slot.top(), kFloatWidth, 240));
        EmailButton->raise();
        EmailButton->show();
        ShowLabel[1]->setText(email);
    }
    if (!number.isEmpty()) {
        const int left = right - kFloatWidth - (EmailButton->isVisible() ? kFloatWidth : 0);
        PlaceTwips(DialButton, QRect(left, slot.top(), kFloatWidth, 240));
        DialButton->raise();
        DialButton->show();
        ShowLabel[0]->setText(number);
    }
}

void ContactEditor::entryReleased(int index, int button, double, double) {
    if (button == 2) {
        entryMenu(index);
        return;
    }
    NotesBox()->setFocus();
    ClearHover();
    const auto i = size_t(index);
    const EntryFields entry{FieldText(record_.ExtraName[i]), FieldText(record_.ExtraNumber[i]),
                            FieldText(record_.ExtraEmail[i]), ShowNameColor(index)};
    const std::optional<EntryFields> edited = EditEntry(*this, main_, index, entry);
    if (!edited) return;
    record_.ExtraName[i] = MakeField(edited->name);
    record_.ExtraNumber[i] = MakeField(edited->number);
    record_.ExtraEmail[i] = MakeField(edited->email);
    // A colour button is always checked unless the slot showed a colour
    // outside the palette: that one is the slot's look, not the entry's.
    if (IsPaletteColor(edited->color)) record_.ExtraColor[i] = edited->color;
    SetShowName(index, edited->name, edited->color);
}

void ContactEditor::dialButtonMouseMoved(int button, double x, double y) {
    const SlotRef p = board().PointedSlot;
    if (PassesDragThreshold(button, board().DragState, x, y)) {
        if (p.Kind == 4 && !ShowName[size_t(p.Index)]->text().isEmpty())
            startDrag(ShowName[size_t(p.Index)], lastPointer_);
        return;
    }
    showQuickHelp(QStringLiteral("dial"));
}

void ContactEditor::emailButtonMouseMoved(int button, double x, double y) {
    const SlotRef p = board().PointedSlot;
    if (PassesDragThreshold(button, board().DragState, x, y)) {
        if (p.Kind == 4 && !ShowName[size_t(p.Index)]->text().isEmpty())
            startDrag(ShowName[size_t(p.Index)], lastPointer_);
        return;
    }
    showQuickHelp(QStringLiteral("email"));
}

void ContactEditor::startDrag(QWidget* label, QPoint pointer) {
    drag_->start(label, pointer);
}

namespace {
int IndexOf(const std::array<QLabel*, 25>& labels, const QWidget* w) {
    for (int i = 0; i < 25; ++i)
        if (labels[size_t(i)] == w) return i;
    return -1;
}
} // namespace

void ContactEditor::dropOn(QWidget* target, QWidget* label) {
    dragSource_ = IndexOf(ShowName, label);
    if (dragSource_ < 0 || !target) return;
    if (target == Trash || target == trashLabel) {
        dropOnTrash();
        return;
    }
    const int t = IndexOf(ShowName, target);
    if (t >= 0) dropOnEntry(t);
}

void ContactEditor::dropOnEntry(int target) {
    const int s = dragSource_;
    if (s < 0 || s == target || !ShowName[size_t(target)]->text().isEmpty()) return;
    ClearHover();
    SetShowName(target, ShowName[size_t(s)]->text(), showColor_[size_t(s)]);
    MoveExtra(record_, s, target);
    ClearHover();
    SetShowName(s, QString(), kWhite);
}

void ContactEditor::dropOnTrash() {
    const int s = dragSource_;
    if (s < 0) return;
    ClearHover();
    SetShowName(s, QString(), kWhite);
    ClearExtra(record_, s);
}

} // namespace tw
