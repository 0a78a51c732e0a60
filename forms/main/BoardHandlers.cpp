// The board at work: hover details, opening the contact editor, the slot
// menu, drag and drop of slots and heads, and the quick help.
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/editor/ContactEditor.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/FindPanel.h"
#include "forms/main/MainWindow.h"
#include "model/AppState.h"
#include "rules/BoardActions.h"
#include "rules/EditorRules.h"
#include "rules/NameSearch.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace tw {

namespace {

// A control of the main window and what its events mean.
struct Control {
    enum Kind { Slot, Head, DialBtn, EmailBtn, Help } kind;
    int column = 0;
    int index = 0;
    QString helpKey;
};

} // namespace

void MainWindow::connectBoard() {
    drag_ = new ManualDrag(this);
    drag_->dropped = [this](QWidget* target, QWidget*) { dropOn(target); };

    auto controls = std::make_shared<std::map<QObject*, Control>>();
    for (int c = 1; c <= kColumns; ++c) {
        (*controls)[columnHead(c)] = {Control::Head, c, 0, {}};
        for (int i = 0; i < kSlotsPerGroup; ++i)
            (*controls)[slotLabel(c, i)] = {Control::Slot, c, i, {}};
    }
    (*controls)[dialButton] = {Control::DialBtn, 0, 0, {}};
    (*controls)[emailButton] = {Control::EmailBtn, 0, 0, {}};
    const std::pair<QWidget*, const char*> helpKeys[] = {
        {detailsPane, "cc"},
        {detailsName, "cc"},
        {detailsNumber, "cc"},
        {detailsEmail, "cc"},
        {detailsNotes, "cc"},
        {helpPanel, "h"},
        {helpLabels[0], "h"},
        {helpLabels[1], "h"},
        {globalChangeButton, "g"},
        {controlsPanel->findChild<QWidget*>(QStringLiteral("findButton")), "f"},
        {optionsButton, "o"},
        {upgradesButton, "u"},
        {trash, "tr"},
        {trashLabel, "tr"},
    };
    for (const auto& [w, key] : helpKeys)
        (*controls)[w] = {Control::Help, 0, 0, QString::fromLatin1(key)};

    boardTap_ = new EventTap(
        [this, controls](QObject* o, QEvent* e) {
            const std::optional<MouseArgs> mouse = MouseArgsOf(e);
            if (!mouse) return false;
            auto it = controls->find(o);
            if (it == controls->end()) return false;
            const Control& ctl = it->second;
            const auto [type, button, x, y, pixels] = *mouse;
            lastPointer_ = static_cast<QWidget*>(o)->mapTo(this, pixels);
            switch (ctl.kind) {
            case Control::Slot:
                if (type == QEvent::MouseButtonPress)
                    slotPressed(ctl.column, ctl.index, button, x, y);
                if (type == QEvent::MouseMove) slotMouseMoved(ctl.column, ctl.index, button, x, y);
                if (type == QEvent::MouseButtonRelease)
                    slotReleased(ctl.column, ctl.index, button, x, y);
                return true;
            case Control::Head:
                if (type == QEvent::MouseButtonPress) headPressed(ctl.column, button, x, y);
                if (type == QEvent::MouseMove) headMouseMoved(ctl.column, button, x, y);
                if (type == QEvent::MouseButtonRelease) {
                    // After the release has been handled: the head opens a modal form.
                    const int column = ctl.column;
                    QMetaObject::invokeMethod(
                        this, [this, column, button = button] { headReleased(column, button); },
                        Qt::QueuedConnection);
                }
                return false;
            case Control::DialBtn:
                if (type == QEvent::MouseButtonPress) dialButtonPressed(button, x, y);
                if (type == QEvent::MouseMove) dialButtonMouseMoved(button, x, y);
                return false;
            case Control::EmailBtn:
                if (type == QEvent::MouseButtonPress) emailButtonPressed(button, x, y);
                if (type == QEvent::MouseMove) emailButtonMouseMoved(button, x, y);
                return false;
            case Control::Help:
                if (type == QEvent::MouseMove) showQuickHelp(ctl.helpKey);
                return false;
            }
            return false;
        },
        this);
    for (const auto& [o, ctl] : *controls) {
        auto* w = static_cast<QWidget*>(o);
        w->setMouseTracking(true);
        w->installEventFilter(boardTap_);
    }
    connectDialAndCopy();
}

void MainWindow::slotPressed(int, int, int, double x, double y) {
    RecordMouseDown(x, y);
}

void MainWindow::slotMouseMoved(int column, int index, int button, double x, double y) {
    Board& b = board();
    const SlotLabel& s = b.slot(column, index);
    if (PassesDragThreshold(button, b.DragState, x, y) && !s.caption.isEmpty()) {
        b.DragState.Button = int16_t(button);
        b.DragState.Source = int16_t(column);
        b.DragState.SourceSlot = int16_t(index);
        findPanel_->hideFindPanel();
        startDrag(slotLabel(column, index));
        return;
    }
    showQuickHelp(s.caption.isEmpty() ? QStringLiteral("p") : QStringLiteral("p1"));
    if (HoverBoardSlot(column, index)) placeFloatingButtons(column, index);
}

void MainWindow::placeFloatingButtons(int column, int index) {
    const QRect frame = TwipsOf(columnFrame(column));
    const QRect slot = TwipsOf(slotLabel(column, index));
    const int top = frame.top() + slot.top() + 30;
    const int right = frame.left() + slot.left() + slot.width();
    const int width = TwipsOf(emailButton).width();
    const Board& b = board();
    if (b.EmailButtonVisible) {
        PlaceTwips(emailButton, QRect(right - width, top, width, TwipsOf(emailButton).height()));
        emailButton->raise();
    }
    if (b.DialButtonVisible) {
        const int left = right - width - (b.EmailButtonVisible ? width : 0);
        PlaceTwips(dialButton,
                   QRect(left, top, TwipsOf(dialButton).width(), TwipsOf(dialButton).height()));
        dialButton->raise();
    }
}

void MainWindow::slotReleased(int column, int index, int button, double, double) {
    const SlotLabel& s = board().slot(column, index);
    if (button == 2) {
        if (s.caption.isEmpty()) return;
        // "Copy" copies the pointed slot: the slot clicked, also when the
        // pointer came onto it without a move (a window shown under it).
        if (HoverBoardSlot(column, index)) placeFloatingButtons(column, index);
        if (services().dialogs->popupMenu({QStringLiteral("Copy")}) == 0) copyContact();
        return;
    }
    openEditor(column, index);
}

void MainWindow::openEditor(int column, int index) {
    AppState& a = app();
    const int group = a.Settings.columnGroup(column);
    if (NotesTooLargeToEdit(group, index)) {
        PlayAlertSound();
        services().dialogs->message(NotesTooLargeText(group, index), a.AppTitle,
                                    MessageIcon::Exclamation);
        return;
    }

    hide();
    {
        ContactEditor editor(column, index, this);
        unloadEditor = [&editor] { return editor.closeEditor(); };
        services().dialogs->runModal(editor);
        unloadEditor = nullptr;
    }
    show();
}

void MainWindow::dropOnSlot(int column, int index) {
    Board& b = board();
    if (b.DragState.Source > kColumns) return;
    if (!b.slot(column, index).caption.isEmpty()) return;
    b.DragState.TargetColumn = int16_t(column);
    b.DragState.TargetSlot = int16_t(index);
    if (moveContact()) DataWritten();
}

void MainWindow::headPressed(int, int, double x, double y) {
    RecordMouseDown(x, y);
}

void MainWindow::headMouseMoved(int column, int button, double x, double y) {
    Board& b = board();
    if (PassesDragThreshold(button, b.DragState, x, y)) {
        b.DragState.Source = int16_t(10 + column);
        b.DragState.Button = int16_t(button);
        findPanel_->hideFindPanel();
        startDrag(columnHead(column));
        return;
    }
    showQuickHelp(QStringLiteral("1h"));
}

void MainWindow::dropOnHead(int column) {
    const int source = board().DragState.Source;
    const int other = source - 10;
    if (other < 1 || other > kColumns || other == column) return;
    SwapColumns(column, other);
}

void MainWindow::dropOnTrash() {
    TrashDrop();
    DataWritten();
}

void MainWindow::dialButtonPressed(int, double x, double y) {
    headPressed(0, 0, x, y);
}
void MainWindow::emailButtonPressed(int, double x, double y) {
    headPressed(0, 0, x, y);
}

void MainWindow::dialButtonMouseMoved(int button, double x, double y) {
    if (PassesDragThreshold(button, board().DragState, x, y))
        dragPointedContact(button);
    else
        showQuickHelp(QStringLiteral("d"));
}

void MainWindow::emailButtonMouseMoved(int button, double x, double y) {
    if (PassesDragThreshold(button, board().DragState, x, y))
        dragPointedContact(button);
    else
        showQuickHelp(QStringLiteral("e"));
}

void MainWindow::dragPointedContact(int button) {
    findPanel_->hideFindPanel();
    Board& b = board();
    const SlotRef p = b.PointedSlot;
    if (p.Kind < 1 || p.Kind > kColumns) return;
    b.DragState.Button = int16_t(button);
    b.DragState.Source = p.Kind;
    b.DragState.SourceSlot = p.Index;
    startDrag(slotLabel(p.Kind, p.Index));
}

void MainWindow::showMatch(int column, int slot) {
    const Screen& screen = *services().screen;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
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

void MainWindow::startDrag(QWidget* label) {
    drag_->start(label, lastPointer_);
}

void MainWindow::dropOn(QWidget* target) {
    if (!target) return;
    if (target == trash || target == trashLabel) {
        dropOnTrash();
        return;
    }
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

void MainWindow::showQuickHelp(const QString& key) {
    if (auto text = quickHelp.take(key, &MainHelpText)) {
        helpLabels[0]->setText(text->title);
        helpLabels[1]->setText(text->body);
    }
}

} // namespace tw
