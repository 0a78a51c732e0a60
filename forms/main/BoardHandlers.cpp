// The board at work: hover details, the slot menu, drag and drop of slots and
// heads, and the quick help of the board's controls.
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/BoardPanel.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "rules/BoardActions.h"
#include "rules/NameSearch.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace tw {

// A control of the board and what its events mean.
struct BoardPanel::Control {
    // Slot is a contact slot label, Head a column head, DialBtn and EmailBtn the floating buttons,
    // and Help the details pane and trash widgets, which only ask for quick help.
    enum Kind { Slot, Head, DialBtn, EmailBtn, Help } kind;
    // column counts from 1 to kColumns, index from 0 within the group; help is read only for the
    // Help kind.
    int column = 0;
    int index = 0;
    MainHelp help = MainHelp::HelpPanel;
};

void BoardPanel::connectControls() {
    // One ManualDrag serves every board drag; its drop hands the widget under the pointer to
    // dropOn.
    drag_ = new ManualDrag(this);
    drag_->setObjectName(QStringLiteral("boardDrag"));
    drag_->dropped = [this](QWidget* target, QWidget*) { dropOn(target); };

    // The map from widget to its Control is shared with the filter lambda, so it lives as long as
    // the tap.
    auto controls = std::make_shared<std::map<QObject*, Control>>();
    for (int c = 1; c <= kColumns; ++c) {
        (*controls)[columnHead(c)] = {Control::Head, c, 0};
        for (int i = 0; i < kSlotsPerGroup; ++i)
            (*controls)[slotLabel(c, i)] = {Control::Slot, c, i};
    }
    (*controls)[dialButton_] = {Control::DialBtn, 0, 0};
    (*controls)[emailButton_] = {Control::EmailBtn, 0, 0};
    for (QWidget* w : {static_cast<QWidget*>(detailsPane_), static_cast<QWidget*>(detailsName_),
                       static_cast<QWidget*>(detailsNumber_), static_cast<QWidget*>(detailsEmail_),
                       static_cast<QWidget*>(detailsNotes_)})
        (*controls)[w] = {Control::Help, 0, 0, MainHelp::DetailsPane};
    for (QWidget* w : {static_cast<QWidget*>(trash_), static_cast<QWidget*>(trashLabel_)})
        (*controls)[w] = {Control::Help, 0, 0, MainHelp::Trash};

    // One filter serves all mapped widgets: non-mouse events and unmapped objects pass through.
    // For the others it stores the pointer in window coordinates, where drags begun from the
    // floating buttons start, and returns controlEvent's answer.
    auto* tap = new EventTap(
        [this, controls](QObject* o, QEvent* e) {
            const std::optional<MouseArgs> mouse = MouseArgsOf(e);
            if (!mouse) return false;
            auto it = controls->find(o);
            if (it == controls->end()) return false;
            lastPointer_ = static_cast<QWidget*>(o)->mapTo(window_, mouse->pixels);
            return controlEvent(it->second, *mouse);
        },
        this);
    for (const auto& [o, ctl] : *controls) {
        auto* w = static_cast<QWidget*>(o);
        w->setMouseTracking(true);
        w->installEventFilter(tap);
    }
    // A press that became a drag ends in the drop: the release never reaches
    // the button, so a dragged button neither dials nor mails.
    OnMouseUp(dialButton_, [this](Qt::MouseButton) { dialButtonReleased(); });
    OnMouseUp(emailButton_, [this](Qt::MouseButton) { emailButtonReleased(); });
}

bool BoardPanel::controlEvent(const Control& ctl, const MouseArgs& mouse) {
    const auto [type, button, x, y, pixels] = mouse;
    // Every press except on Help widgets records the press point, from which PassesDragThreshold
    // measures later moves.
    if (type == QEvent::MouseButtonPress && ctl.kind != Control::Help) RecordMouseDown(x, y);
    switch (ctl.kind) {
    case Control::Slot:
        if (type == QEvent::MouseMove) slotMouseMoved(ctl.column, ctl.index, button, x, y);
        if (type == QEvent::MouseButtonRelease) slotReleased(ctl.column, ctl.index, button);
        // Slot events are consumed, so the label itself never sees them.
        return true;
    case Control::Head:
        if (type == QEvent::MouseMove) headMouseMoved(ctl.column, button, x, y);
        if (type == QEvent::MouseButtonRelease) {
            // After the release has been handled: the head opens a modal form.
            const int column = ctl.column;
            // The queued call lets headReleased run after this filter has returned.
            QMetaObject::invokeMethod(
                this, [this, column, button = button] { headReleased(column, button); },
                Qt::QueuedConnection);
        }
        // Head, button and Help events still reach their widgets.
        return false;
    case Control::DialBtn:
        if (type == QEvent::MouseMove) floatingButtonMouseMoved(button, x, y, MainHelp::DialButton);
        return false;
    case Control::EmailBtn:
        if (type == QEvent::MouseMove)
            floatingButtonMouseMoved(button, x, y, MainHelp::EmailButton);
        return false;
    case Control::Help:
        if (type == QEvent::MouseMove) emit quickHelpWanted(ctl.help);
        return false;
    }
    return false;
}

void BoardPanel::slotMouseMoved(int column, int index, Qt::MouseButtons button, double x,
                                double y) {
    Board& b = board();
    const SlotLabel& s = b.slot(column, index);
    // A move past the threshold starts a drag only from a filled slot; on an empty slot it only
    // shows quick help.
    if (PassesDragThreshold(button, b.DragState, x, y) && !s.caption.isEmpty()) {
        b.DragState.Button = button;
        b.DragState.Source = DragSource::slotIn(column);
        b.DragState.SourceSlot = int16_t(index);
        startDrag(slotLabel(column, index));
        return;
    }
    emit quickHelpWanted(s.caption.isEmpty() ? MainHelp::EmptyContactSlot
                                             : MainHelp::FilledContactSlot);
    // The floating buttons follow only when HoverBoardSlot returns true.
    if (HoverBoardSlot(column, index)) placeFloatingButtons(column, index);
}

void BoardPanel::placeFloatingButtons(int column, int index) {
    const QRect frame = TwipsOf(columnFrame(column));
    const QRect slot = TwipsOf(slotLabel(column, index));
    // The buttons sit 30 twips below the slot's top with the email button flush with the slot's
    // right edge. For a slot ending at 3000 with a 300-twip button, email spans 2700 to 3000, and
    // dial starts at 2400, or at 2700 without email.
    const int top = frame.top() + slot.top() + 30;
    const int right = frame.left() + slot.left() + slot.width();
    const int width = TwipsOf(emailButton_).width();
    const Board& b = board();
    if (b.EmailButtonVisible) {
        PlaceTwips(emailButton_, QRect(right - width, top, width, TwipsOf(emailButton_).height()));
        emailButton_->raise();
    }
    if (b.DialButtonVisible) {
        const int left = right - width - (b.EmailButtonVisible ? width : 0);
        PlaceTwips(dialButton_,
                   QRect(left, top, TwipsOf(dialButton_).width(), TwipsOf(dialButton_).height()));
        dialButton_->raise();
    }
}

void BoardPanel::slotReleased(int column, int index, Qt::MouseButtons button) {
    const SlotLabel& s = board().slot(column, index);
    // A right click on an empty slot does nothing; any other button asks to open the slot, empty
    // or not.
    if (button == Qt::RightButton) {
        if (s.caption.isEmpty()) return;
        // "Copy" copies the pointed slot: the slot clicked, also when the
        // pointer came onto it without a move (a window shown under it).
        if (HoverBoardSlot(column, index)) placeFloatingButtons(column, index);
        if (services().dialogs->popupMenu({QStringLiteral("Copy")}) == 0) copyContact();
        return;
    }
    emit openContact(column, index);
}

void BoardPanel::dropOnSlot(int column, int index) {
    Board& b = board();
    // Head drags and filled target slots are refused; the sync is told only when moveContact
    // reports a move.
    if (b.DragState.Source.Kind == DragSourceKind::Head) return;
    if (!b.slot(column, index).caption.isEmpty()) return;
    b.DragState.TargetColumn = int16_t(column);
    b.DragState.TargetSlot = int16_t(index);
    if (moveContact()) DataWritten();
}

void BoardPanel::headMouseMoved(int column, Qt::MouseButtons button, double x, double y) {
    Board& b = board();
    if (PassesDragThreshold(button, b.DragState, x, y)) {
        b.DragState.Source = DragSource::headOf(column);
        b.DragState.Button = button;
        startDrag(columnHead(column));
        return;
    }
    emit quickHelpWanted(MainHelp::GroupHead);
}

void BoardPanel::dropOnHead(int column) {
    const DragSource source = board().DragState.Source;
    // Only a head dropped on another head swaps the two columns; a slot on a head or a head on
    // itself does nothing.
    if (source.Kind != DragSourceKind::Head || source.Column == column) return;
    SwapColumns(column, source.Column);
}

void BoardPanel::floatingButtonMouseMoved(Qt::MouseButtons button, double x, double y,
                                          MainHelp help) {
    // Dragging a floating button drags the contact last pointed on the board.
    if (PassesDragThreshold(button, board().DragState, x, y))
        dragPointedContact(button);
    else
        emit quickHelpWanted(help);
}

void BoardPanel::dragPointedContact(Qt::MouseButtons button) {
    // dragStarting goes out even when no board slot is pointed, in which case no drag starts.
    emit dragStarting();
    Board& b = board();
    const SlotRef p = b.PointedSlot;
    if (p.Kind != HoverKind::BoardSlot) return;
    b.DragState.Button = button;
    b.DragState.Source = DragSource::slotIn(p.Column);
    b.DragState.SourceSlot = p.Index;
    // The drag shows the slot's label but begins at the last pointer position on the button.
    drag_->start(slotLabel(p.Column, p.Index), lastPointer_);
}

void BoardPanel::showMatch(int column, int slot) {
    const Screen& screen = *services().screen;
    // The window origin is turned into twips so the target point can be worked out from the frame
    // and slot rectangles in twips.
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    const QPointF originTwips(origin.x() * screen.twipsPerPixelX(),
                              origin.y() * screen.twipsPerPixelY());
    const QPoint at = SearchPointerPixels(originTwips, TwipsOf(columnFrame(column)),
                                          TwipsOf(slotLabel(column, slot)), screen.twipsPerPixelX(),
                                          screen.twipsPerPixelY());
    if (services().pointer) services().pointer->setPos(at);
    // The hover display, as the pointer's arrival would show it: also when
    // the pointer was already there, or the pane last showed this slot of
    // another group.
    board().PointedSlot = {};
    if (HoverBoardSlot(column, slot)) placeFloatingButtons(column, slot);
}

void BoardPanel::startDrag(QWidget* label) {
    emit dragStarting();
    drag_->start(label, lastPointer_);
}

void BoardPanel::dropOn(QWidget* target) {
    if (!target) return;
    // A drop on the trash always counts as a write.
    if (target == trash_ || target == trashLabel_) {
        TrashDrop();
        DataWritten();
        return;
    }
    // Targets matching no head or slot, such as the details pane, are ignored.
    for (int c = 1; c <= kColumns; ++c) {
        if (target == columnHead(c)) {
            dropOnHead(c);
            return;
        }
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            if (target == slotLabel(c, i)) {
                dropOnSlot(c, i);
                return;
            }
        }
    }
}

} // namespace tw
