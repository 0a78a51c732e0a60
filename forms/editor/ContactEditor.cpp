/*
 * The contact editor dialog: it lays out its widgets at twip positions, wires keyboard and mouse
 * filters, loads one contact from its files and saves it on every way out through done(). The
 * constructor needs the order build, connectEvents, prepare, since each step uses widgets the one
 * before made. prepare loads the stored version; showContact sets loaded_, record_ and shown_.
 * Edits to the additional entries change record_ at once, while the main boxes are read only at
 * save time, where EditedVersion merges them against loaded_ and shown_. The editor shares board()
 * state (editorView, HoverMark, PointedSlot, DragState) with the hover and drag code, and dragging
 * runs through ManualDrag, whose drop ends in dropOn.
 */
#include "forms/editor/ContactEditor.h"

#include "forms/ColorOptions.h"
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/editor/EntryDialog.h"
#include "forms/main/BackgroundSync.h"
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

// Width in twips of the floating Dial and Email buttons, which sit side by side at the right end
// of a pointed slot.
constexpr int kFloatWidth = 612;

// A board slot patched after a save: name, number and email trimmed.
SlotLabel SlotLabelOf(const ContactRecord& r) {
    // A colour outside the palette shows as white on the board, as it does in the editor.
    SlotLabel s;
    s.caption = TrimSpaces(FieldText(r.Name));
    s.backColor = IsPaletteColor(r.Color) ? r.Color : kWhite;
    s.tag = MakeTag(TrimSpaces(FieldText(r.Number)), TrimSpaces(FieldText(r.Email)));
    return s;
}

// Both the main Return key and the keypad Enter count.
bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// One filter serves all three boxes; it is parented to the form, so it lives as long as the form
// does.
void wireContactBoxes(QDialog* form, QLineEdit* contact, QLineEdit* number, QLineEdit* email,
                      std::function<void()> onEmailEnter) {
    auto* tap = new EventTap(
        [=](QObject* o, QEvent* e) {
            if (e->type() == QEvent::FocusIn) {
                auto* box = static_cast<QLineEdit*>(o);
                // Queued, so the selection runs after the focus-in has been handled rather than
                // inside it.
                QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
                // Returning false lets the box still get its focus-in.
                return false;
            }
            if (e->type() != QEvent::KeyPress) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            const int key = k->key();
            // Only printable characters are checked: control characters below 0x20 and DEL (0x7F)
            // pass, so editing keys still work, and Ctrl or Alt shortcuts are never filtered here.
            if (o == number && !k->text().isEmpty() &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const char16_t c = k->text().at(0).unicode();
                const bool typed = c >= 0x20 && c != 0x7F;
                if (typed && !NumberKeyAllowed(c)) {
                    PlayAlertSound();
                    // Returning true swallows the key, so the refused character never reaches the
                    // box.
                    return true;
                }
            }
            // Enter and Down both step forward; the email box has no box after it, so there Enter
            // runs onEmailEnter and Down falls through to the box.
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
            // Any other key goes on to the box as usual.
            return false;
        },
        form);
    for (QLineEdit* box : {contact, number, email}) box->installEventFilter(tap);
}

// The dialog has no Qt parent; editorView is set before prepare so the board sees this editor
// while the contact loads.
ContactEditor::ContactEditor(int column, int slot, QWidget* mainWindow)
    : QDialog(nullptr), main_(mainWindow), column_(column), slot_(slot) {
    setObjectName(QStringLiteral("ContactEditor"));
    SetFixedWindowFlags(this, Qt::Dialog, true);
    setModal(true);
    setWindowTitle(QStringLiteral(" Contact"));
    // Every additional slot starts white until showContact sets its colour.
    showColor_.fill(kWhite);
    build();
    connectEvents();
    board().editorView = this;
    prepare();
}

// Board pointers are cleared only while they still refer to this editor; a hover mark of kind
// EditorEntry names one of its slots, so it is dropped too.
ContactEditor::~ContactEditor() {
    titleTimer.stop();
    if (board().editorView == this) board().editorView = nullptr;
    if (board().HoverMark.Kind == HoverKind::EditorEntry)
        board().HoverMark.Kind = HoverKind::Nothing;
}

void ContactEditor::build() {
    // The fixed size is given in twips and turned into pixels by PxX and PxY.
    setFixedSize(PxX(11904), PxY(8100));

    const HelpPanel help = MakeHelpPanel(this, "HelpFrame", QRect(72, 72, 2604, 3684),
                                         QRect(36, 108, 2352, 228), QRect(36, 576, 2316, 3108));
    helpFrame = help.frame;
    helpLabels = help.labels;

    nameLabel = MakeLabel(this, "ContactLabel", "Name", QRect(72, 3852, 2532, 264));
    nameBox = MakeBox(this, "Contact", QRect(72, 4104, 2604, 300), 40);
    numberLabel = MakeLabel(this, "NumberLabel", "Phone Number", QRect(72, 4500, 2532, 264));
    numberBox = MakeBox(this, "Number", QRect(72, 4752, 2028, 300), 25);
    dialMainButton = MakeButton(this, "dialMainButton", "Dial", QRect(2124, 4752, 552, 300));
    emailLabel = MakeLabel(this, "EmailLabel", "Email", QRect(72, 5148, 2532, 264));
    emailBox = MakeBox(this, "Email", QRect(72, 5400, 2028, 300), 60);
    emailMainButton = MakeButton(this, "emailMainButton", "Email", QRect(2124, 5400, 552, 300));
    colorLabel = MakeLabel(this, "ColorLabel(0)", "Highlight Color", QRect(72, 5796, 2316, 264));
    for (QLabel* l : {nameLabel, numberLabel, emailLabel, colorLabel}) l->setFont(BoldSansSerif());
    BuildColorButtons(this, kEditorColorLefts, 6120, ColorOption, colorButtons);
    saveAndCloseButton =
        MakeButton(this, "saveAndCloseButton", "Save and Exit", QRect(72, 7272, 2604, 768));

    // Both notes boxes take the same place; only one is visible at a time, chosen by boldCheck.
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
    boldFrame = new QFrame(this);
    boldFrame->setObjectName(QStringLiteral("BoldFrame"));
    PlaceTwips(boldFrame, QRect(4608, 7740, 3180, 300));
    boldCheck = new QCheckBox(QStringLiteral("Use large font in freehand notes area"), boldFrame);
    boldCheck->setObjectName(QStringLiteral("BoldCheck"));
    boldCheck->setFocusPolicy(Qt::ClickFocus);
    PlaceTwips(boldCheck, QRect(36, 36, 2964, 192));
    printButton =
        MakeButton(this, "printButton", "P     Print     L", QRect(7884, 7740, 1300, 300));

    entriesFrame = new QFrame(this);
    entriesFrame->setObjectName(QStringLiteral("ShowFrame"));
    entriesFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    PlaceTwips(entriesFrame, QRect(9252, 72, 2604, 696));
    ShowLabel[0] = MakeLabel(entriesFrame, "ShowLabel(0)", "", QRect(36, 72, 2496, 240));
    ShowLabel[1] = MakeLabel(entriesFrame, "ShowLabel(1)", "", QRect(36, 360, 2496, 240));
    // Slot labels are stacked 252 twips apart: label i has top 900 + 252 * i, so label 24 has top
    // 6948 and ends at 7188, above the trash at 7236.
    for (int i = 0; i < 25; ++i) {
        const QByteArray name = QStringLiteral("ShowName(%1)").arg(i).toLatin1();
        QLabel* l = MakeLabel(this, name.constData(), "", QRect(9252, 900 + 252 * i, 2604, 240));
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        SetColors(l, kWhite, kBlack);
        entryLabels[size_t(i)] = l;
    }
    // The floating buttons are made hidden at the origin; entryMouseMoved places and shows them
    // over a slot.
    dialButton = MakeButton(this, "DialButton", "Dial", QRect(0, 0, kFloatWidth, 240));
    emailButton = MakeButton(this, "EmailButton", "Email", QRect(0, 0, kFloatWidth, 240));
    dialButton->hide();
    emailButton->hide();

    trash = new QFrame(this);
    trash->setObjectName(QStringLiteral("Trash"));
    trash->setFrameStyle(QFrame::Box | QFrame::Plain);
    PlaceTwips(trash, QRect(9252, 7236, 2604, 804));
    trashLabel = MakeLabel(trash, "trashLabel(0)", "Trash", QRect(0, 282, 2604, 240));
    trashLabel->setAlignment(Qt::AlignCenter);
    trashLabel->setFont(BoldSansSerif());

    // focusSink takes the focus away from the boxes before a save.
    focusSink = MakeHoldfocus(this, QRect(4968, 8784, 192, 120));
    printLabel = MakeLabel(this, "Prt", "", QRect(108, 8460, 11748, 264));
    QFont prt(QStringLiteral("MS Sans Serif"));
    prt.setPointSize(12);
    printLabel->setFont(prt);

    // Every 200 ms the timer runs refreshTitleAndButtons; prepare starts it.
    titleTimer.setInterval(200);
}

void ContactEditor::connectEvents() {
    drag_ = new ManualDrag(this);
    drag_->dropped = [this](QWidget* target, QWidget* label) { dropOn(target, label); };

    // Enter in the email box saves and closes.
    wireContactBoxes(this, nameBox, numberBox, emailBox, [this] { saveAndClose(); });
    connect(saveAndCloseButton, &QPushButton::clicked, this, [this] {
        focusSink->setFocus();
        saveAndClose();
    });
    connect(saveAndContinueButton, &QPushButton::clicked, this, &ContactEditor::saveAndContinue);
    connect(boldCheck, &QCheckBox::clicked, this, &ContactEditor::boldClicked);
    connectPrint();
    connectDialAndClip();
    // Each colour button passes its own index.
    for (int i = 0; i < 15; ++i)
        connect(ColorOption[size_t(i)], &QPushButton::clicked, this, [this, i] { colorChosen(i); });
    connect(&titleTimer, &QTimer::timeout, this, &ContactEditor::refreshTitleAndButtons);

    // Widgets whose hover shows a quick-help topic; the notes boxes are listed through their
    // viewports, which are the widgets that receive their mouse events.
    std::map<QObject*, EditorHelp> helpKeys = {
        {helpFrame, EditorHelp::HelpPanel},
        {helpLabels[0], EditorHelp::HelpPanel},
        {helpLabels[1], EditorHelp::HelpPanel},
        {nameBox, EditorHelp::ContactName},
        {nameLabel, EditorHelp::ContactName},
        {numberBox, EditorHelp::Number},
        {numberLabel, EditorHelp::Number},
        {emailBox, EditorHelp::Email},
        {emailLabel, EditorHelp::Email},
        {colorLabel, EditorHelp::ColorChoice},
        {notesBox[0]->viewport(), EditorHelp::Notes},
        {notesBox[1]->viewport(), EditorHelp::Notes},
        {dialMainButton, EditorHelp::DialContactButton},
        {emailMainButton, EditorHelp::EmailContactButton},
        {saveAndCloseButton, EditorHelp::SaveAndCloseButton},
        {saveAndContinueButton, EditorHelp::Blank},
        {boldFrame, EditorHelp::Blank},
        {boldCheck, EditorHelp::Blank},
        {printButton, EditorHelp::PrintButton},
        {entriesFrame, EditorHelp::EntryDetails},
        {ShowLabel[0], EditorHelp::EntryDetails},
        {ShowLabel[1], EditorHelp::EntryDetails},
        {trash, EditorHelp::Trash},
        {trashLabel, EditorHelp::Trash},
    };
    for (QPushButton* b : ColorOption) helpKeys[b] = EditorHelp::ColorChoice;
    // A mouse release over one of these saves and closes the editor.
    const std::set<QObject*> exits = {trash, trashLabel, entriesFrame, ShowLabel[0], ShowLabel[1]};

    auto* tap = new EventTap(
        [this, helpKeys, exits](QObject* o, QEvent* e) {
            const std::optional<MouseArgs> mouse = MouseArgsOf(e);
            if (!mouse) return false;
            const auto [type, button, x, y, pixels] = *mouse;
            // Every mouse event first records the pointer in editor coordinates, which startDrag
            // later uses.
            lastPointer_ = static_cast<QWidget*>(o)->mapTo(this, pixels);
            // Events on a slot label are consumed after being routed by type.
            for (int i = 0; i < 25; ++i) {
                if (o != entryLabels[size_t(i)]) continue;
                if (type == QEvent::MouseButtonPress) entryPressed(i, button, x, y);
                if (type == QEvent::MouseMove) entryMouseMoved(i, button, x, y);
                if (type == QEvent::MouseButtonRelease) entryReleased(i, button, x, y);
                return true;
            }
            // A press on a floating button records the mouse-down with index -1; returning false
            // lets the button still get its clicks.
            if (o == dialButton || o == emailButton) {
                if (type == QEvent::MouseButtonPress) entryPressed(-1, button, x, y);
                if (type == QEvent::MouseMove) {
                    if (o == dialButton)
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
            // exits and helpKeys overlap, so a move over the trash shows help while a release over
            // it closes.
            if (type == QEvent::MouseButtonRelease && exits.count(o)) {
                saveAndClose();
                return true;
            }
            return false;
        },
        this);
    // Mouse tracking makes MouseMove arrive with no button held, which hover help and slot marking
    // need.
    std::vector<QWidget*> watched = {dialButton, emailButton};
    for (QLabel* l : entryLabels) watched.push_back(l);
    for (const auto& [o, key] : helpKeys) watched.push_back(static_cast<QWidget*>(o));
    for (QWidget* w : watched) {
        w->setMouseTracking(true);
        w->installEventFilter(tap);
    }
}

void ContactEditor::prepare() {
    AppState& a = app();
    // At 15 twips per pixel, the floating buttons and slot labels use SmallFonts, the print button
    // is made 20 twips narrower and each slot label is shifted by ShowNameShift(i).
    if (services().screen->twipsPerPixelX() == 15) {
        dialButton->setFont(SmallFonts());
        emailButton->setFont(SmallFonts());
        QRect p = TwipsOf(printButton);
        p.setWidth(p.width() - 20);
        PlaceTwips(printButton, p);
        for (int i = 0; i < 25; ++i) {
            QLabel* l = entryLabels[size_t(i)];
            l->setFont(SmallFonts());
            PlaceTwips(l, TwipsOf(l).translated(0, ShowNameShift(i)));
        }
    }
    setWindowIcon(AppIcon());
    // The editor takes the main window's top-left position.
    if (main_) move(main_->pos());

    // The checkbox must be set before showContact, because visibleNotesBox reads it to pick the
    // box that gets the notes.
    const bool large = a.Settings.LargeNotesFont == 1;
    boldCheck->setChecked(large);
    notesBox[1]->setVisible(large);
    notesBox[0]->setVisible(!large);

    const int group = a.Settings.columnGroup(column_);
    const EditorContent content = LoadEditorContent(group, slot_);
    // The already decoded notes are passed in, so showContact does not read them from the file
    // again.
    showContact(content.stored, &content.notes);
    titleTimer.start();
}

// loaded_ and record_ both take the version; notes come from the argument or, when it is null,
// from NotesFromFile(v.notes).
void ContactEditor::showContact(const ContactVersion& v, const QString* notes) {
    loaded_ = v;
    record_ = v.record;
    const ContactRecord& r = record_;
    const QString notesText = notes ? *notes : NotesFromFile(v.notes);
    // Text is set only when it differs, since setPlainText resets the cursor and undo history.
    if (visibleNotesBox()->toPlainText() != notesText) visibleNotesBox()->setPlainText(notesText);

    // A colour outside the palette counts as white; with a negative PaletteIndex no button is
    // checked here.
    const int preset = PaletteIndex(IsPaletteColor(r.Color) ? r.Color : kWhite);
    if (preset >= 0) ColorOption[size_t(preset)]->setChecked(true);
    const auto setBox = [](QLineEdit* box, const QString& text) {
        if (box->text() != text) box->setText(text);
    };
    setBox(nameBox, FieldText(r.Name));
    setBox(numberBox, FieldText(r.Number));
    setBox(emailBox, FieldText(r.Email));

    for (int i = 0; i < 25; ++i) {
        const auto k = size_t(i);
        const int32_t c = r.ExtraColor[k];
        setEntryLabel(i, FieldText(r.ExtraName[k]), IsPaletteColor(c) ? c : kWhite);
    }
    // shown_ is taken after the boxes are filled, so a save can tell which fields the user
    // changed.
    shown_ = fields();
}

EditorFields ContactEditor::fields() const {
    return {nameBox->text(), numberBox->text(), emailBox->text(), chosenColor(),
            visibleNotesBox()->toPlainText()};
}

// Every close, accept and reject alike, comes through here; if the save fails the dialog stays
// open, and unloaded_ keeps a later close from saving twice.
void ContactEditor::done(int r) {
    if (!unloaded_) {
        if (!saveAndUnload()) return; // the text stays for another try
        unloaded_ = true;
    }
    QDialog::done(r);
}

bool ContactEditor::saveAndUnload() {
    // The title timer is stopped while saving and restarted only when the save fails and the
    // editor stays open.
    titleTimer.stop();
    if (!saveContact()) {
        titleTimer.start();
        return false;
    }
    return true;
}

QPlainTextEdit* ContactEditor::visibleNotesBox() const {
    return boldCheck->isChecked() ? notesBox[1] : notesBox[0];
}

// The colour of the first checked button, or white when none is checked.
int32_t ContactEditor::chosenColor() const {
    for (int i = 0; i < 15; ++i)
        if (ColorOption[size_t(i)]->isChecked()) return Palette[size_t(i)];
    return kWhite;
}

bool ContactEditor::saveContact() {
    AppState& a = app();
    Board& b = board();
    ClearHover();
    b.HoverMark.Kind = HoverKind::Nothing;

    const int slot = slot_;
    const int group = a.Settings.columnGroup(column_);
    // The edited version is built from what was loaded, the current additional entries, what the
    // boxes showed and what they hold now.
    const ContactVersion edited = EditedVersion(loaded_, record_, shown_, fields());
    const EditorSave saved = SaveEditorContent(group, slot, loaded_, edited);
    // Either a failed write or noRoom refuses the save: the user is told and the editor keeps its
    // state.
    if (!saved.written || saved.noRoom) {
        PlayAlertSound();
        services().dialogs->message(!saved.written ? SaveFailureText(saved.written.error())
                                                   : SecondVersionText(saved),
                                    a.AppTitle, MessageIcon::Exclamation);
        return false;
    }

    // The editor goes on from what the slot holds now: the contact merged
    // with what was saved meanwhile, the name "Untitled" when it was blank.
    // Closing a contact only looked at writes it back as it was: nothing
    // for the server.
    if (!(saved.saved == loaded_) || saved.copyGroup >= 0) DataWritten();
    // The saved version becomes loaded_, record_ and shown_, so the next save starts from it.
    showContact(saved.saved);
    const ContactRecord& r = saved.saved.record;
    // The slot is patched in every column showing its group.
    ShowInEveryColumn(group, slot, SlotLabelOf(r));
    // When a second version was written elsewhere, its slot is patched as well and the user is
    // told where.
    if (saved.copyGroup >= 0) {
        ShowInEveryColumn(saved.copyGroup, saved.copySlot, SlotLabelOf(saved.copy));
        PlayAlertSound();
        services().dialogs->message(SecondVersionText(saved), a.AppTitle, MessageIcon::Information);
    }
    return true;
}

void ContactEditor::saveAndClose() {
    // After a successful close nothing more happens.
    if (!unloaded_) done(QDialog::Accepted);
}

void ContactEditor::saveAndContinue() {
    focusSink->setFocus();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The result is not needed: saveContact already reports a failure itself.
    saveContact();
    QApplication::restoreOverrideCursor();
}

// The text moves from the box being hidden into the one being shown, then the choice is stored in
// the settings and saved.
void ContactEditor::boldClicked() {
    const bool large = boldCheck->isChecked();
    QPlainTextEdit* shown = notesBox[large ? 1 : 0];
    QPlainTextEdit* hidden = notesBox[large ? 0 : 1];
    shown->setPlainText(hidden->toPlainText());
    shown->show();
    hidden->hide();
    app().Settings.LargeNotesFont = large ? 1 : 0;
    SaveSettingsOrExit();
    shown->setFocus();
}

// The index is unused; the focus goes to the box FocusAfterColor picks from the three texts.
void ContactEditor::colorChosen(int) {
    switch (FocusAfterColor(nameBox->text(), numberBox->text(), emailBox->text())) {
    case FocusBox::Number:
        numberBox->setFocus();
        break;
    case FocusBox::Email:
        emailBox->setFocus();
        break;
    case FocusBox::Contact:
        nameBox->setFocus();
        break;
    }
}

// The title becomes "Contact - name" once a name is typed; each main Dial or Email button is
// enabled only while its box has text.
void ContactEditor::refreshTitleAndButtons() {
    const QString name = nameBox->text();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Contact")
                                  : QStringLiteral("Contact - ") + name);
    dialMainButton->setEnabled(!numberBox->text().isEmpty());
    emailMainButton->setEnabled(!emailBox->text().isEmpty());
}

void ContactEditor::showQuickHelp(EditorHelp key) {
    // The labels change only when quickHelp.take yields a text for the key.
    if (auto text = quickHelp.take(key)) {
        helpLabels[0]->setText(text->title);
        helpLabels[1]->setText(text->body);
    }
}

// showColor_ keeps the colour the label shows, which entryColor returns.
void ContactEditor::setEntryLabel(int index, const QString& caption, int32_t color) {
    QLabel* l = entryLabels[size_t(index)];
    l->setText(caption);
    showColor_[size_t(index)] = color;
    SetColors(l, color, kBlack);
}

// Puts back the slot's own colour after its highlight and hides the floating buttons and details.
void ContactEditor::entryUnmarked(int index, int32_t savedColor) {
    showColor_[size_t(index)] = savedColor;
    SetColors(entryLabels[size_t(index)], savedColor, kBlack);
    dialButton->hide();
    emailButton->hide();
    ShowLabel[0]->clear();
    ShowLabel[1]->clear();
}

void ContactEditor::entryPressed(int, Qt::MouseButtons, double x, double y) {
    RecordMouseDown(x, y);
}

// Past the drag threshold a filled slot starts a drag; otherwise the slot becomes the pointed one,
// and a filled slot is highlighted with its own colour kept in HoverMark.
void ContactEditor::entryMouseMoved(int index, Qt::MouseButtons button, double x, double y) {
    Board& b = board();
    QLabel* label = entryLabels[size_t(index)];
    const bool filled = !label->text().isEmpty();
    if (PassesDragThreshold(button, b.DragState, x, y) && filled) {
        startDrag(label, lastPointer_);
        return;
    }
    showQuickHelp(EditorHelp::EntrySlot);
    const SlotRef here = SlotRef::editorEntry(index);
    // Repeated moves over the same slot end here, leaving the buttons where they are.
    if (b.PointedSlot == here) return;
    ClearHover();
    if (filled) {
        b.HoverMark = {HoverKind::EditorEntry, 0, int16_t(index), showColor_[size_t(index)]};
        showColor_[size_t(index)] = kSysHighlight;
        SetColors(label, kSysHighlight, kSysHighlightText);
    }
    b.PointedSlot = here;

    const ContactRecord& r = record_;
    const QString email = FieldText(r.ExtraEmail[size_t(index)]);
    const QString number = FieldText(r.ExtraNumber[size_t(index)]);
    const QRect slot = TwipsOf(label);
    const int right = slot.left() + slot.width();
    // For slot 0 (left 9252, width 2604) the right end is 11856: Email goes at 11244 and Dial at
    // 10632, or at 11244 when there is no email.
    if (!email.isEmpty()) {
        PlaceTwips(emailButton, QRect(right - kFloatWidth, slot.top(), kFloatWidth, 240));
        emailButton->raise();
        emailButton->show();
        ShowLabel[1]->setText(email);
    }
    if (!number.isEmpty()) {
        const int left = right - kFloatWidth - (emailButton->isVisible() ? kFloatWidth : 0);
        PlaceTwips(dialButton, QRect(left, slot.top(), kFloatWidth, 240));
        dialButton->raise();
        dialButton->show();
        ShowLabel[0]->setText(number);
    }
}

// A right release opens the slot menu; any other release opens the entry dialog on the slot.
void ContactEditor::entryReleased(int index, Qt::MouseButtons button, double, double) {
    if (button == Qt::RightButton) {
        entryMenu(index);
        return;
    }
    visibleNotesBox()->setFocus();
    // ClearHover runs before entryColor is read, since a marked slot holds kSysHighlight in
    // showColor_.
    ClearHover();
    const auto i = size_t(index);
    const EntryFields entry{FieldText(record_.ExtraName[i]), FieldText(record_.ExtraNumber[i]),
                            FieldText(record_.ExtraEmail[i]), entryColor(index)};
    const std::optional<EntryFields> edited = EditEntry(*this, main_, index, entry);
    // No result means the dialog was left without OK; the entry stays unchanged.
    if (!edited) return;
    record_.ExtraName[i] = MakeField(edited->name);
    record_.ExtraNumber[i] = MakeField(edited->number);
    record_.ExtraEmail[i] = MakeField(edited->email);
    // A colour button is always checked unless the slot showed a colour
    // outside the palette: that one is the slot's look, not the entry's.
    if (IsPaletteColor(edited->color)) record_.ExtraColor[i] = edited->color;
    // The label shows the edited colour even when it is outside the palette.
    setEntryLabel(index, edited->name, edited->color);
}

// Past the drag threshold the pointed slot's label is dragged, not the button; otherwise the
// button's help shows.
void ContactEditor::dialButtonMouseMoved(Qt::MouseButtons button, double x, double y) {
    const SlotRef p = board().PointedSlot;
    if (PassesDragThreshold(button, board().DragState, x, y)) {
        if (p.Kind == HoverKind::EditorEntry && !entryLabels[size_t(p.Index)]->text().isEmpty())
            startDrag(entryLabels[size_t(p.Index)], lastPointer_);
        return;
    }
    showQuickHelp(EditorHelp::DialEntryButton);
}

void ContactEditor::emailButtonMouseMoved(Qt::MouseButtons button, double x, double y) {
    const SlotRef p = board().PointedSlot;
    if (PassesDragThreshold(button, board().DragState, x, y)) {
        if (p.Kind == HoverKind::EditorEntry && !entryLabels[size_t(p.Index)]->text().isEmpty())
            startDrag(entryLabels[size_t(p.Index)], lastPointer_);
        return;
    }
    showQuickHelp(EditorHelp::EmailEntryButton);
}

void ContactEditor::startDrag(QWidget* label, QPoint pointer) {
    drag_->start(label, pointer);
}

namespace {
// Returns -1 when w is not one of the slot labels.
int IndexOf(const std::array<QLabel*, 25>& labels, const QWidget* w) {
    for (int i = 0; i < 25; ++i)
        if (labels[size_t(i)] == w) return i;
    return -1;
}
} // namespace

// Only a slot label can be dropped; the trash clears it and an entry label receives it, while
// other targets do nothing.
void ContactEditor::dropOn(QWidget* target, QWidget* label) {
    dragSource_ = IndexOf(entryLabels, label);
    if (dragSource_ < 0 || !target) return;
    if (target == trash || target == trashLabel) {
        dropOnTrash();
        return;
    }
    const int t = IndexOf(entryLabels, target);
    if (t >= 0) dropOnEntry(t);
}

void ContactEditor::dropOnEntry(int target) {
    const int s = dragSource_;
    // A drop moves an entry only onto a different, empty slot.
    if (s < 0 || s == target || !entryLabels[size_t(target)]->text().isEmpty()) return;
    ClearHover();
    // The target takes the source's caption and colour before the record moves, then the source is
    // emptied to white.
    setEntryLabel(target, entryLabels[size_t(s)]->text(), showColor_[size_t(s)]);
    MoveExtra(record_, s, target);
    ClearHover();
    setEntryLabel(s, QString(), kWhite);
}

// The label is emptied before the record entry is cleared.
void ContactEditor::dropOnTrash() {
    const int s = dragSource_;
    if (s < 0) return;
    ClearHover();
    setEntryLabel(s, QString(), kWhite);
    ClearExtra(record_, s);
}

} // namespace tw
