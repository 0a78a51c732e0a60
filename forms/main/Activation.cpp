// The main window's life in the background: the clock caption and its
// once-a-second work, the activation key, the tray icon, the screen-edge
// button, minimising and closing.
#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/main/EdgeForm.h"
#include "forms/main/Edit.h"
#include "model/AppState.h"
#include "rules/ClockText.h"
#include "rules/EdgeRules.h"
#include "storage/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace tw {

namespace {

const char* const kTrayTip = "Dialer";

EdgeScreen CurrentEdgeScreen() {
    const Screen& s = *services().screen;
    return {s.widthTwips(), s.heightTwips(), s.twipsPerPixelX(), s.twipsPerPixelY()};
}

// Windows virtual-key codes of the keys the main window handles.
int VirtualKey(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    default:
        return 0;
    }
}

} // namespace

void Edit::connectServices() {
    Timer1.setInterval(1000);
    TimerHook.setInterval(100);
    TimerEdge.setInterval(100);
    TimerEdgeOff.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &Edit::Timer1_Timer);
    connect(&TimerHook, &QTimer::timeout, this, &Edit::TimerHook_Timer);
    connect(&TimerEdge, &QTimer::timeout, this, &Edit::TimerEdge_Timer);
    connect(&TimerEdgeOff, &QTimer::timeout, this, &Edit::TimerEdgeOff_Timer);

    Services& sv = services();
    if (sv.hook) {
        sv.hook->keyDownHook = [this](bool& d) { Hook_KeyDownHook(d); };
        sv.hook->keyUpHook = [this](bool& d) { Hook_KeyUpHook(d); };
    }
    if (sv.tray) sv.tray->event = [this](int code) { Form_MouseMove(code); };
    if (sv.windows) sv.windows->showRequested = [this] { ShowRequested(); };
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { systemClosing_ = true; });
    qApp->installEventFilter(this);
}

void Edit::Minimize() {
    minimized_ = true;
    Form_Resize();
}

void Edit::Restore() {
    minimized_ = false;
    Form_Resize();
}

void Edit::Form_Resize() {
    if (firstStartPending_) return;
    if (minimized_)
        hide();
    else
        show();
    if (TrayIcon* tray = services().tray) {
        tray->remove();
        tray->add(AppIcon(), QLatin1String(kTrayTip));
    }
}

void Edit::Timer1_Timer() {
    Timer1.stop();
    AppState& a = app();
    Services& sv = services();

    if (ExitRequested == 1) {
        if (unloadEditor && !unloadEditor()) {
            // The open contact could not be saved: the program stays, with
            // the editor and its text, and the tray icon comes back.
            ExitRequested = 0;
            if (TrayIcon* tray = sv.tray) tray->add(AppIcon(), QLatin1String(kTrayTip));
            Timer1.start();
            return;
        }
        EndProgram(0);
    }

    if (!minimized_ && isVisible()) {
        const int top = qRound(TwY(pos().y()));
        const int left = qRound(TwX(pos().x()));
        if (top != a.Settings.WindowTop || left != a.Settings.WindowLeft) {
            a.Settings.WindowTop = top;
            a.Settings.WindowLeft = left;
            SaveSettings();
        }
    }

    if (++ClockTicks > 5) {
        ClockTicks = 0;
        const QString text = FormatClock();
        if (text != LastClockText) {
            LastClockText = text;
            setWindowTitle(CaptionFor(text));
        }
    }

    if (sv.windows) {
        const QString caption = windowTitle();
        setWindowTitle(caption + QLatin1Char('.'));
        if (sv.windows->findByTitle(caption) != 0) EndProgram(0);
        setWindowTitle(caption);
        LastForeground = sv.windows->foreground();
    }

    WatchDataFolder();

    TimerEdge.stop();
    if (!IsProgramWindow(LastForeground) || minimized_) TimerEdge.start();
    Timer1.start();
}

bool Edit::IsProgramWindow(WindowId id) const {
    if (id == 0 || !services().windows) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created) && services().windows->idOf(w) == id)
            return true;
    return false;
}

void Edit::Hook_KeyDownHook(bool& discard) {
    discard = true;
}

void Edit::Hook_KeyUpHook(bool& discard) {
    discard = true;
    TimerHook.start();
}

void Edit::TimerHook_Timer() {
    TimerHook.stop();
    Windows* win = services().windows;
    if (!win) return;
    const WindowId self = win->idOf(this);
    const WindowId f = win->foreground();

    if (!minimized_) {
        if (f == ClickForeground && LastForeground == self) {
            Minimize();
            return;
        }
        if (IsProgramWindow(f)) {
            if (f == self) Minimize();
            return;
        }
    } else {
        Restore();
    }

    win->setTopmost(this, true);
    win->setForeground(this);
    const WindowId g = win->foreground();
    win->setTopmost(this, false);

    if (IsProgramWindow(g)) {
        ActivationRetries = 0;
        if (g == self) LastForeground = self;
        return;
    }
    if (++ActivationRetries > 5) return;
    const int key = app().Settings.FunctionKey;
    if (key == 1) return;
    if (services().keys) services().keys->sendFunctionKey(key + 111);
}

void Edit::Form_MouseMove(int trayCode) {
    Windows* win = services().windows;
    if (trayCode == 514) {
        ClickForeground = win ? win->foreground() : 0;
        TimerHook.start();
    } else if (trayCode == 517) {
        ClickForeground = win ? win->foreground() : 0;
        const int choice =
            services().dialogs->popupMenu({QStringLiteral("Close"), QStringLiteral("Cancel")});
        if (choice == 0)
            mnuClose_Click();
        else
            mnuCloseMenu_Click();
    }
}

void Edit::mnuClose_Click() {
    if (services().tray) services().tray->remove();
    ExitRequested = 1;
}

void Edit::MinimizeBtn_MouseUp() {
    Holdfocus->setFocus();
    Minimize();
}

bool Edit::Form_KeyUp(int keyCode) {
    if (FindKeys(keyCode)) return true;
    if (keyCode == 112) ShowHelpPanel(true);
    return false;
}

void Edit::ShowRequested() {
    Restore();
    if (services().windows) services().windows->setForeground(this);
}

void Edit::closeEvent(QCloseEvent* e) {
    if (!systemClosing_) {
        // The user's close box only minimises.
        e->ignore();
        Minimize();
        return;
    }
    e->accept();
    QCoreApplication::processEvents();
    EndProgram(0);
}

void Edit::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // The window manager's own minimise hides into the tray like every
        // other way of minimising.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                Minimize();
            },
            Qt::QueuedConnection);
    }
    QWidget::changeEvent(e);
}

bool Edit::eventFilter(QObject* o, QEvent* e) {
    if (o == this && e->type() == QEvent::WindowDeactivate) keysDown_.clear();
    if (e->type() == QEvent::KeyPress && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!k->isAutoRepeat()) keysDown_.insert(k->key());
    }
    if (e->type() == QEvent::KeyRelease && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only a key pressed in this window is this window's: the release of
        // an Esc or Enter that closed a dialog on its press lands here once
        // the dialog is gone, and belongs to the dialog. Seen first at the
        // control that has the focus; a swallowed key goes no further up to
        // the parents, and one that goes on is not handled twice.
        if (!k->isAutoRepeat() && keysDown_.remove(k->key())) {
            const int code = VirtualKey(k->key());
            if (code && Form_KeyUp(code)) return true;
        }
    }
    if (o == MinimizeBtn && e->type() == QEvent::MouseButtonRelease) {
        QMetaObject::invokeMethod(this, &Edit::MinimizeBtn_MouseUp, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(o, e);
}

void Edit::TimerEdge_Timer() {
    Services& sv = services();
    if (!sv.pointer) return;
    const EdgeScreen screen = CurrentEdgeScreen();
    const QPoint px = sv.pointer->pos();
    if (!PointerOnEdge(px, screen)) return;
    TimerEdge.stop();

    const SettingsRecord& s = app().Settings;
    const EdgeChoice edges{s.EdgeTop == 1, s.EdgeBottom == 1, s.EdgeLeft == 1, s.EdgeRight == 1};
    const std::optional<QRect> place = EdgeButtonPlace(px, screen, edges, QSize(1056, 336));
    if (!place) return;

    if (!edge_) {
        edge_ = new EdgeForm();
        edge_->winBtnMouseUp = [this] { WinBtn_MouseUp(); };
        edge_->unloaded = [this] { TimerEdgeOff.stop(); };
    }
    edgeTwips_ = *place;
    edge_->move(PxX(place->x()), PxY(place->y()));
    if (QApplication::activeModalWidget()) return; // cannot show while a modal form is open
    edge_->show();
    if (sv.windows) sv.windows->setTopmost(edge_, true);
    TimerEdgeOff.start();
}

void Edit::TimerEdgeOff_Timer() {
    if (!edge_ || !services().pointer) return;
    const QPoint t = PointerTwips(services().pointer->pos(), CurrentEdgeScreen());
    if (PointerLeftButton(t, edgeTwips_)) unloadEdgeForm();
}

void Edit::WinBtn_MouseUp() {
    Restore();
    unloadEdgeForm();
}

EdgeForm* Edit::edgeForm() const {
    return edge_;
}

void Edit::unloadEdgeForm() {
    if (!edge_) return;
    EdgeForm* f = edge_;
    edge_ = nullptr;
    f->hide();
    delete f;
}

} // namespace tw
