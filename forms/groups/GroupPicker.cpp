/*
 * Runs the modal dialog in which a group is chosen for a display column, or a named group is
 * dragged onto an empty slot to move it. Groups are laid out in four columns of up to 25 rows,
 * each with a hotkey label and an item label. prepare reads the names from the data folder, puts
 * the three numbered hands on the groups shown in columns 1 to 3, and works out otherGroups. The
 * event filter routes mouse events on item labels to groupPressed, groupMouseMoved and
 * groupClicked. ManualDrag's dropped callback calls dropOnGroup, which moves the group's files and
 * then updates the labels and the settings. ChooseGroup returns chosen_, which only groupClicked
 * sets.
 */
#include "forms/groups/GroupPicker.h"

#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/main/BackgroundSync.h"
#include "model/AppState.h"
#include "model/Board.h"
#include "platform/Platform.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"
#include "storage/Settings.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace tw {

namespace {

// These are the hand picture's width and height in twips.
constexpr int kPointerW = 576;
constexpr int kPointerH = 384;

// Each array holds one entry for each layout column, and the index is g / 25.
const int kHotkeyLeft[] = {72, 3048, 5952, 8928};
const int kHotkeyWidth[] = {372, 348, 372, 372};
const int kItemLeft[] = {492, 3408, 6372, 9348};

} // namespace

// The shape is drawn as fractions of the given size, so it scales with the label; the digit fills
// the rightmost 32% of the width.
QPixmap pointerPicture(int digit, const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // A hand: the index finger points left, three fingers folded behind it.
    QPainterPath hand;
    hand.moveTo(0.02 * w, 0.38 * h);
    hand.lineTo(0.40 * w, 0.30 * h);
    hand.lineTo(0.44 * w, 0.12 * h);
    hand.lineTo(0.66 * w, 0.12 * h);
    hand.lineTo(0.66 * w, 0.88 * h);
    hand.lineTo(0.40 * w, 0.88 * h);
    hand.lineTo(0.40 * w, 0.52 * h);
    hand.lineTo(0.02 * w, 0.52 * h);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 224, 189));
    p.drawPath(hand);
    // With k = 1 and 2, lines are drawn at 0.64 and 0.76 of the height, marking the folded
    // fingers.
    for (int k = 1; k < 3; ++k)
        p.drawLine(QPointF(0.42 * w, (0.52 + 0.12 * k) * h),
                   QPointF(0.62 * w, (0.52 + 0.12 * k) * h));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(0.7 * h));
    p.setFont(f);
    p.setPen(Qt::darkRed);
    p.drawText(QRectF(0.68 * w, 0, 0.32 * w, h), Qt::AlignCenter, QString::number(digit));
    return pm;
}

QRect GroupPicker::groupLabelTwips(int g) {
    // For g = 30, the column index is 1 and the row is 5, so the label sits at left 3408 and top
    // 60 + 1500 = 1560. Rows are 300 twips apart, and the 288-twip height leaves a 12-twip gap
    // between them.
    return QRect(kItemLeft[g / 25], 60 + 300 * (g % 25), 2448, 288);
}

QRect GroupPicker::hotkeyTwips(int g) {
    return QRect(kHotkeyLeft[g / 25], 60 + 300 * (g % 25), kHotkeyWidth[g / 25], 288);
}

GroupPicker::GroupPicker(int column, int group, QWidget* parent)
    : QDialog(parent), column_(column), group_(group) {
    setObjectName(QStringLiteral("GroupPicker"));
    SetFixedWindowFlags(this, Qt::Dialog, false);
    setFixedSize(PxX(11892), PxY(8088));

    QFont hotkeyFont = font();
    hotkeyFont.setPointSize(8);
    hotkeyFont.setBold(true);
    for (int g = 0; g < kGroupCount; ++g) {
        auto* h = new QLabel(this);
        h->setObjectName(QStringLiteral("hotkey(%1)").arg(g));
        h->setFrameStyle(QFrame::Box | QFrame::Plain);
        h->setAlignment(Qt::AlignCenter);
        h->setFont(hotkeyFont);
        SetColors(h, kWhite, kBlack);
        PlaceTwips(h, hotkeyTwips(g));
        h->installEventFilter(this);
        h->setMouseTracking(true);
        hotkeys_[size_t(g)] = h;

        auto* i = new QLabel(this);
        i->setObjectName(QStringLiteral("Item(%1)").arg(g));
        i->setFrameStyle(QFrame::Box | QFrame::Plain);
        i->setTextFormat(Qt::PlainText);
        SetColors(i, kWhite, kBlack);
        PlaceTwips(i, groupLabelTwips(g));
        i->installEventFilter(this);
        i->setMouseTracking(true);
        items_[size_t(g)] = i;
    }
    for (int k = 0; k < 3; ++k) {
        auto* p = new QLabel(this);
        p->setObjectName(QStringLiteral("Pointer(%1)").arg(k));
        PlaceTwips(p, QRect(0, 0, kPointerW, kPointerH));
        // Pointer k shows the digit k + 1, which is the number of the display column it marks.
        p->setPixmap(pointerPicture(k + 1, p->size()));
        // The pointers let mouse events through, so a press on a covered part of an item still
        // reaches that item label.
        p->setAttribute(Qt::WA_TransparentForMouseEvents);
        pointers_[size_t(k)] = p;
    }
    helpLabel = new QLabel(this);
    helpLabel->setObjectName(QStringLiteral("Helplabel"));
    helpLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetColors(helpLabel, kHelpBack, kBlack);
    PlaceTwips(helpLabel, QRect(72, 7704, 8724, 264));

    cancelButton = new QPushButton(QStringLiteral("Close"), this);
    cancelButton->setObjectName(QStringLiteral("CancelBtn"));
    cancelButton->setAutoDefault(false);
    PlaceTwips(cancelButton, QRect(8928, 7620, 2892, 408));
    connect(cancelButton, &QPushButton::clicked, this, &GroupPicker::cancel);

    drag_ = new ManualDrag(this);
    // Only drops on an item label do anything; a drop anywhere else matches no label.
    drag_->dropped = [this](QWidget* target, QWidget*) {
        for (int g = 0; g < kGroupCount; ++g)
            if (items_[size_t(g)] == target) dropOnGroup(g);
    };
    prepare();
}

GroupPicker::~GroupPicker() = default;

void GroupPicker::prepare() {
    AppState& a = app();
    hoveredItem = -1;
    setWindowIcon(AppIcon());
    setWindowTitle(a.AppTitle + QStringLiteral(" - Choose group for column %1").arg(column_));
    if (QWidget* main = parentWidget()) move(main->pos());

    {
        // Names are indexed for every group below kGroupCount, so the read must return at least
        // that many records.
        const std::vector<GroupNameRecord> names = ReadGroupNamesOrExit(a.DataFolder);
        for (int g = 0; g < kGroupCount; ++g) {
            const GroupNameRecord& r = names[size_t(g)];
            hotkeys_[size_t(g)]->setText(QString::number(g + 1));
            QLabel* item = items_[size_t(g)];
            setItemColors(g, r.Color, kBlack);
            item->setText(FieldText(r.Name));
            QFont font = item->font();
            font.setBold(r.Bold != 0);
            font.setItalic(r.Italic != 0);
            item->setFont(font);
        }
    }
    for (int k = 1; k <= 3; ++k) placePointer(k, a.Settings.columnGroup(k));
    for (int k = 1; k <= 3; ++k) {
        QLabel* item = items_[size_t(a.Settings.columnGroup(k))];
        // A group shown in a column gets placeholder text when it has no name, so it counts as
        // named for dragging and for the help text.
        if (item->text().isEmpty()) item->setText(QStringLiteral("Untitled Group"));
    }

    const SettingsRecord& s = a.Settings;
    // When group_ is not in any column, otherGroups is left as it was.
    if (group_ == s.Column1Group)
        otherGroups = {s.Column2Group, s.Column3Group};
    else if (group_ == s.Column2Group)
        otherGroups = {s.Column1Group, s.Column3Group};
    else if (group_ == s.Column3Group)
        otherGroups = {s.Column1Group, s.Column2Group};
    // chosen_ is cleared so that only a click during this run can set it.
    chosen_.reset();
}

void GroupPicker::setItemColors(int g, int32_t back, int32_t fore) {
    // itemBack_ keeps the group's own colour apart from the colour on screen, so a hover highlight
    // can be undone.
    itemBack_[size_t(g)] = back;
    SetColors(items_[size_t(g)], back, fore);
}

void GroupPicker::placePointer(int column, int group) {
    const QRect item = groupLabelTwips(group);
    // The hand is right-aligned with the item and raised 60 twips. For group 0, the item spans 492
    // to 2940, so the hand sits at left 2364, top 0.
    PlaceTwips(pointers_[size_t(column - 1)], QRect(item.left() + item.width() - kPointerW,
                                                    item.top() - 60, kPointerW, kPointerH));
    pointers_[size_t(column - 1)]->raise();
}

void GroupPicker::groupPressed(int index, double x, double y) {
    RecordMouseDown(x, y);
    pressedItem_ = index;
}

void GroupPicker::groupMouseMoved(int index, Qt::MouseButtons held, double x, double y) {
    DragStateRecord& d = board().DragState;
    // A drag starts only after the threshold is passed and only from a named item, so empty slots
    // cannot be dragged. pressedItem_ is cleared so that the later release does not count as a
    // click.
    if (PassesDragThreshold(held, d, x, y) && !items_[size_t(index)]->text().isEmpty()) {
        d.Button = held;
        d.SourceSlot = int16_t(index);
        QLabel* item = items_[size_t(index)];
        pressedItem_ = -1;
        drag_->start(item, item->mapTo(this, QPoint(PxX(x), PxY(y))));
        return;
    }
    // Further moves over the same item do not redo the help text or the colours.
    if (index == hoveredItem) return;
    QString help;
    if (items_[size_t(index)]->text().isEmpty())
        help = QStringLiteral("Click to select");
    else if (isOther(index))
        help = QStringLiteral("Already displayed in another column. - Drag to move.");
    else
        help = QStringLiteral("Click to select - Drag to move");
    helpLabel->setText(help);
    // The item hovered before gets back the colour saved in hoverColor.
    if (hoveredItem >= 0) setItemColors(hoveredItem, hoverColor, kBlack);
    hoveredItem = index;
    hoverColor = itemBack_[size_t(index)];
    if (!isOther(index)) {
        SetColors(items_[size_t(index)], kSysHighlight, kSysHighlightText);
        itemBack_[size_t(index)] = hoverColor; // the stored look stays the group's colour
    }
}

void GroupPicker::groupClicked(int index) {
    // A group already shown in another column cannot be chosen, and the dialog stays open.
    if (isOther(index)) return;
    chosen_ = index;
    accept();
}

void GroupPicker::dropOnGroup(int target) {
    AppState& a = app();
    const int source = board().DragState.SourceSlot;
    // The source comes from the drag state set in groupMouseMoved. A source out of range, a drop
    // on itself, or a named target is ignored, so groups move only into empty slots.
    if (source < 0 || source >= kGroupCount || target == source) return;
    if (!items_[size_t(target)]->text().isEmpty()) return;

    // Files first: nothing else changes when the target holds contacts of its
    // own or a file cannot be renamed.
    if (MoveGroupOrExit(a.DataFolder, source, target) != GroupMoveResult::Moved) {
        PlayAlertSound();
        return;
    }
    DataWritten();

    QLabel* from = items_[size_t(source)];
    QLabel* to = items_[size_t(target)];
    // The group's own colour is used, not the highlight the item may be drawn in.
    const int32_t color = hoveredItem == source ? hoverColor : itemBack_[size_t(source)];
    to->setText(from->text());
    setItemColors(target, color, kBlack);
    QFont f = to->font();
    f.setBold(from->font().bold());
    f.setItalic(from->font().italic());
    to->setFont(f);
    // Without this reset, the next hover change would repaint the emptied source with the old
    // group's colour.
    hoveredItem = -1;
    from->setText(QString());
    setItemColors(source, kWhite, kBlack);
    QFont plain = from->font();
    plain.setBold(false);
    plain.setItalic(false);
    from->setFont(plain);

    // Every display column that showed the source now points to the target, and its hand and
    // otherGroups move with it before the settings are saved.
    for (int k = 1; k <= 3; ++k) {
        if (a.Settings.columnGroup(k) != source) continue;
        a.Settings.columnGroup(k) = int16_t(target);
        placePointer(k, target);
        for (int& other : otherGroups)
            if (other == source) other = target;
    }
    SaveSettingsOrExit();
}

std::optional<int> ChooseGroup(QWidget* mainWindow, int column, int group) {
    // The picker lives on the stack; chosenGroup is empty unless an item was clicked.
    GroupPicker picker(column, group, mainWindow);
    services().dialogs->runModal(picker);
    return picker.chosenGroup();
}

void GroupPicker::clearHelp() {
    helpLabel->setText(QString());
}

void GroupPicker::cancel() {
    // reject leaves chosen_ empty, so the caller receives nothing.
    reject();
}

bool GroupPicker::eventFilter(QObject* o, QEvent* e) {
    // This finds the position of o in the given list of labels, or returns -1.
    const auto index = [o](const auto& list) {
        for (int g = 0; g < kGroupCount; ++g)
            if (list[size_t(g)] == o) return g;
        return -1;
    };
    const int item = index(items_);
    if (item < 0) {
        // Moving over a hotkey label clears the help text.
        if (index(hotkeys_) >= 0 && e->type() == QEvent::MouseMove) clearHelp();
        return QDialog::eventFilter(o, e);
    }
    const std::optional<MouseArgs> m = MouseArgsOf(e);
    if (!m) return QDialog::eventFilter(o, e);
    switch (m->type) {
    case QEvent::MouseButtonPress:
        groupPressed(item, m->x, m->y);
        break;
    case QEvent::MouseMove:
        groupMouseMoved(item, m->button, m->x, m->y);
        break;
    default:
        // Any other mouse event, such as the release, counts as a click only if the press started
        // on this item and the pointer is still inside it.
        if (pressedItem_ == item && items_[size_t(item)]->rect().contains(m->pixels))
            groupClicked(item);
        pressedItem_ = -1;
        break;
    }
    // Every mouse event on an item label is consumed here.
    return true;
}

} // namespace tw
