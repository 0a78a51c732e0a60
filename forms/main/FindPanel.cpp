#include "forms/main/FindPanel.h"

#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "rules/BoardActions.h"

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

FindPanel::FindPanel(QWidget* window, QWidget* panel, QWidget* focusSink)
    : QObject(window), focusSink_(focusSink) {
    setObjectName(QStringLiteral("FindPanel"));
    findButton_ = MakeButton(panel, "findButton", "Find", QRect(2448, 5940, 1140, 372));

    frame_ = MakeFrame(panel, "findPanel", QRect(72, 6372, 3540, 1596));
    MakeLabel(frame_, "FindWhatLabel", "", QRect(120, 180, 2112, 252))
        ->setText(QStringLiteral("Find what:"));
    text_ = new QLineEdit(frame_);
    text_->setObjectName(QStringLiteral("findText"));
    PlaceTwips(text_, QRect(120, 480, 3312, 300));
    MakeLabel(frame_, "FindNextLabel", "", QRect(120, 900, 1872, 192))
        ->setText(QStringLiteral("To find and find next:"));
    MakeLabel(frame_, "PressEnterLabel", "", QRect(120, 1140, 1632, 252))
        ->setText(QStringLiteral("Press ENTER"));
    cancelButton_ = MakeButton(frame_, "cancelFindButton", "Cancel", QRect(2220, 900, 1212, 492));
    frame_->hide();

    // The filter sees the events of the whole program, also while the window
    // is being destroyed: it keeps the controls it needs by value.
    const QWidget* const find = findButton_;
    const QWidget* const cancel = cancelButton_;
    QLineEdit* const text = text_;
    auto* tap = new EventTap(
        [=, this](QObject* o, QEvent* e) {
            if (e->type() == QEvent::KeyPress) {
                // An Enter pressed in this window is a new one: the Enter that
                // closed "Search complete !" was pressed in the message box,
                // and its release, when it comes here at all, comes first.
                const auto* k = static_cast<QKeyEvent*>(e);
                if (IsEnter(k) && !k->isAutoRepeat() && o->isWidgetType() &&
                    static_cast<QWidget*>(o)->window() == window)
                    search_.setSkipEnter(false);
                return false;
            }
            if (o == text && e->type() == QEvent::FocusIn) {
                QMetaObject::invokeMethod(text, &QLineEdit::selectAll, Qt::QueuedConnection);
                return false;
            }
            if (e->type() != QEvent::MouseButtonRelease) return false;
            // Any mouse button; after the release has been handled, as the
            // handlers open modal forms and move the focus.
            void (FindPanel::*handler)() = nullptr;
            if (o == find) handler = &FindPanel::startFind;
            if (o == cancel) handler = &FindPanel::cancelFind;
            if (handler) QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
            return false;
        },
        this);
    qApp->installEventFilter(tap);
}

void FindPanel::openFinder() {
    focusSink_->setFocus();
    if (!frame_->isHidden()) {
        text_->selectAll();
    } else {
        frame_->show();
        frame_->raise();
        text_->clear();
        search_.OpenSearch();
    }
    text_->setFocus();
}

void FindPanel::startFind() {
    openFinder();
}

void FindPanel::cancelFind() {
    frame_->hide();
    search_.Close();
    focusSink_->setFocus();
    search_.CancelSearch();
}

void FindPanel::hideFindPanel() {
    frame_->hide();
    search_.Close();
}

void FindPanel::tellMessage(const QString& text, bool warning) {
    emit messageShowing(true);
    PlayAlertSound();
    services().dialogs->message(text, app().AppTitle,
                                warning ? MessageIcon::Exclamation : MessageIcon::None);
    emit messageShowing(false);
}

bool FindPanel::FindKeys(int keyCode) {
    if (keyCode == 32 && !search_.active()) {
        openFinder();
        return false;
    }
    if (!search_.active()) return false;
    if (keyCode == 27) {
        cancelFind();
        return true;
    }
    if (keyCode != 13) return false;
    // The skipped Enter is swallowed too: its parents would take it for
    // another one.
    if (search_.skipsEnter()) {
        search_.setSkipEnter(false);
        return true;
    }
    ClearHover();
    SearchStep step = search_.SearchNames(text_->text());
    while (step.outcome == SearchStep::Skipped) {
        // Said, and the same Enter goes on with the next group.
        tellMessage(SkippedGroupText(step), true);
        step = search_.SearchNames(text_->text());
    }
    if (step.outcome == SearchStep::Found) emit matchFound(step.column, step.slot);
    if (step.outcome != SearchStep::Complete) return true;

    search_.setSkipEnter(true);
    tellMessage(QStringLiteral("Search complete !"), false);
    text_->selectAll();
    search_.EndSearchRound();
    return true;
}

} // namespace tw
