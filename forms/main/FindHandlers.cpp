// The name search panel over the trash area, its keys, and the button that
// opens the global number and address change.
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/global/GlobalForm.h"
#include "forms/main/Edit.h"
#include "model/AppState.h"
#include "rules/BoardActions.h"
#include "rules/NameSearch.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tw {

namespace {

bool IsEnter(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

void Edit::connectFinder() {
    // The filter sees the events of the whole program, also while this
    // window is being destroyed: it keeps the controls it needs by value.
    QWidget* const self = this;
    const QWidget* const find = FindBtn;
    const QWidget* const cancel = CancelFindBtn;
    const QWidget* const glob = GlobChangeBtn;
    QLineEdit* const text = FinderText;
    auto* tap = new EventTap(
        [=, this](QObject* o, QEvent* e) {
            if (e->type() == QEvent::KeyPress) {
                // An Enter pressed in this window is a new one: the Enter that
                // closed "Search complete !" was pressed in the message box,
                // and its release, when it comes here at all, comes first.
                const auto* k = static_cast<QKeyEvent*>(e);
                if (IsEnter(k) && !k->isAutoRepeat() && o->isWidgetType() &&
                    static_cast<QWidget*>(o)->window() == self)
                    board().FindState.SkipEnter = 0;
                return false;
            }
            if (o == text && e->type() == QEvent::FocusIn) {
                QMetaObject::invokeMethod(text, &QLineEdit::selectAll, Qt::QueuedConnection);
                return false;
            }
            if (e->type() != QEvent::MouseButtonRelease) return false;
            // Any mouse button; after the release has been handled, as the
            // handlers open modal forms and move the focus.
            void (Edit::*handler)() = nullptr;
            if (o == find) handler = &Edit::FindBtn_MouseUp;
            if (o == cancel) handler = &Edit::CancelFindBtn_MouseUp;
            if (o == glob) handler = &Edit::GlobChangeBtn_MouseUp;
            if (handler) QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
            return false;
        },
        this);
    qApp->installEventFilter(tap);
}

void Edit::openFinder() {
    Holdfocus->setFocus();
    if (!FinderFrame->isHidden()) {
        FinderText->selectAll();
    } else {
        FinderFrame->show();
        FinderFrame->raise();
        FinderText->clear();
        OpenSearch();
    }
    FinderText->setFocus();
}

void Edit::FindBtn_MouseUp() {
    openFinder();
}

void Edit::CancelFindBtn_MouseUp() {
    FinderFrame->hide();
    board().FindState.Active = 0;
    Holdfocus->setFocus();
    CancelSearch();
}

bool Edit::FindKeys(int keyCode) {
    FindStateRecord& f = board().FindState;
    if (keyCode == 32 && f.Active == 0) {
        openFinder();
        return false;
    }
    if (f.Active != 1) return false;
    if (keyCode == 27) {
        CancelFindBtn_MouseUp();
        return true;
    }
    if (keyCode != 13) return false;
    // The skipped Enter is swallowed too: its parents would take it for
    // another one.
    if (f.SkipEnter == 1) {
        f.SkipEnter = 0;
        return true;
    }
    ClearHover();
    SearchStep step = SearchNames(FinderText->text());
    while (step.outcome == SearchStep::Skipped) {
        // Said, and the same Enter goes on with the next group.
        const bool wasTicking = Timer1.isActive();
        Timer1.stop();
        PlayAlertSound();
        services().dialogs->message(SkippedGroupText(step), app().AppTitle,
                                    MessageIcon::Exclamation);
        if (wasTicking) Timer1.start();
        step = SearchNames(FinderText->text());
    }
    if (step.outcome == SearchStep::Found) showMatch(step.column, step.slot);
    if (step.outcome != SearchStep::Complete) return true;

    const bool ticking = Timer1.isActive();
    Timer1.stop();
    PlayAlertSound();
    f.SkipEnter = 1;
    services().dialogs->message(QStringLiteral("Search complete !"), app().AppTitle,
                                MessageIcon::None);
    if (ticking) Timer1.start();
    FinderText->selectAll();
    EndSearchRound();
    return true;
}

void Edit::showMatch(int column, int slot) {
    const Screen& screen = *services().screen;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QPointF originTwips(origin.x() * screen.twipsPerPixelX(),
                              origin.y() * screen.twipsPerPixelY());
    const QPoint at =
        SearchPointerPixels(originTwips, TwipsOf(PalFrame(column)), TwipsOf(Pal(column, slot)),
                            screen.twipsPerPixelX(), screen.twipsPerPixelY());
    if (services().pointer) services().pointer->setPos(at);
    // The hover display, as the pointer's arrival would show it: also when
    // the pointer was already there, or the pane last showed this slot of
    // another group.
    board().PointedSlot = {};
    if (HoverBoardSlot(column, slot)) placeFloatingButtons(column, slot);
}

void Edit::GlobChangeBtn_MouseUp() {
    Holdfocus->setFocus();
    GlobalForm form(this);
    services().dialogs->runModal(form);
}

} // namespace tw
