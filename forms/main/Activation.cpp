/*
 * Drives the main window's background behaviour from four timers and from platform callbacks. The
 * constructor routes the key watch, the tray icon and show requests into this class's methods. A
 * key release starts a 100 ms timer whose tick brings the window forward or sends it to the tray.
 * The one-second clock tick carries out a pending exit, saves the window position, refreshes the
 * caption clock, ends the program when another window already has its caption, and starts the edge
 * watch while the program is not in front. The edge watch places and shows the edge button; a
 * second timer removes it once the pointer leaves it.
 */
#include "forms/main/Activation.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/EdgeButton.h"
#include "forms/main/FindPanel.h"
#include "forms/main/FolderWatch.h"
#include "forms/main/MainWindow.h"
#include "model/AppState.h"
#include "rules/ClockText.h"
#include "rules/EdgeRules.h"
#include "storage/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace tw {

namespace {

EdgeScreen CurrentEdgeScreen() {
    const Screen& s = *services().screen;
    return {s.widthTwips(), s.heightTwips(), s.twipsPerPixelX(), s.twipsPerPixelY()};
}

} // namespace

Activation::Activation(MainWindow& window)
    : QObject(&window), window_(window), clock_(new QTimer(this)), hookTimer_(new QTimer(this)),
      edgeTimer_(new QTimer(this)), edgeOffTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("Activation"));
    // All four timers get 100 ms here; only the clock is then set to 1000 ms on its own.
    const std::pair<QTimer*, const char*> timers[] = {{clock_, "Timer1"},
                                                      {hookTimer_, "activationTimer"},
                                                      {edgeTimer_, "edgeWatchTimer"},
                                                      {edgeOffTimer_, "edgeButtonTimer"}};
    for (const auto& [timer, name] : timers) {
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(100);
    }
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &Activation::clockTick);
    connect(hookTimer_, &QTimer::timeout, this, &Activation::activationTick);
    connect(edgeTimer_, &QTimer::timeout, this, &Activation::edgeWatchTick);
    connect(edgeOffTimer_, &QTimer::timeout, this, &Activation::edgeButtonWatchTick);

    Services& sv = services();
    if (sv.hook) {
        // Both hooks mark every key event as discarded; only the release starts hookTimer_, so the
        // window switch runs 100 ms later in activationTick.
        sv.hook->keyDownHook = [this](bool& d) { activationKeyPressed(d); };
        sv.hook->keyUpHook = [this](bool& d) { activationKeyReleased(d); };
    }
    if (sv.tray) sv.tray->event = [this](int code) { trayIconEvent(code); };
    if (sv.windows) sv.windows->showRequested = [this] { ShowRequested(); };
}

Activation::~Activation() {
    unloadEdgeForm();
}

void Activation::startClock() {
    clock_->start();
}

void Activation::holdClock(bool held) {
    if (held) {
        clockWasTicking_ = clock_->isActive();
        clock_->stop();
    } else if (clockWasTicking_) {
        clock_->start();
    }
}

void Activation::clockTick() {
    // The clock stays stopped for the whole tick and restarts at its end, so a nested event loop
    // inside the tick, such as a save prompt, cannot start a second tick.
    clock_->stop();
    AppState& a = app();
    Services& sv = services();

    if (exitRequested_) {
        // An exit asked for from the tray is carried out here. When unloadEditor is set and
        // returns false, the exit is called off; when it is not set, the program ends.
        if (window_.unloadEditor && !window_.unloadEditor()) {
            // The open contact could not be saved: the program stays, with
            // the editor and its text, and the tray icon comes back.
            exitRequested_ = false;
            if (TrayIcon* tray = sv.tray) tray->add(AppIcon(), window_.trayTip());
            clock_->start();
            return;
        }
        window_.stopBackgroundWork();
        EndProgram(0);
    }

    if (!window_.isMinimizedToTray() && window_.isVisible()) {
        // The position is kept in twips, and the settings file is written only when it differs
        // from the saved values.
        const int top = qRound(TwY(window_.pos().y()));
        const int left = qRound(TwX(window_.pos().x()));
        if (top != a.Settings.WindowTop || left != a.Settings.WindowLeft) {
            a.Settings.WindowTop = top;
            a.Settings.WindowLeft = left;
            SaveSettingsOrExit();
        }
    }

    // clockTicks_ runs 1 to 6 before resetting, so the clock text is rebuilt on every sixth tick,
    // and the title changes only when that text changed.
    if (++clockTicks_ > 5) {
        clockTicks_ = 0;
        const QString text = FormatClock();
        if (text != lastClockText_) {
            lastClockText_ = text;
            window_.setWindowTitle(CaptionFor(text));
        }
    }

    if (sv.windows) {
        // The own title gets a '.' for the search, so findByTitle(caption) can only find a
        // different window with the same caption; finding one ends this program. The title is then
        // restored and the foreground remembered for activationTick.
        const QString caption = window_.windowTitle();
        window_.setWindowTitle(caption + QLatin1Char('.'));
        if (sv.windows->findByTitle(caption) != 0) EndProgram(0);
        window_.setWindowTitle(caption);
        lastForeground_ = sv.windows->foreground();
    }

    window_.folderWatch().WatchDataFolder();

    edgeTimer_->stop();
    // Stopping first restarts the edge watch's interval; it runs only while no program window is
    // in front or the window sits in the tray.
    if (!IsProgramWindow(lastForeground_) || window_.isMinimizedToTray()) edgeTimer_->start();
    clock_->start();
}

bool Activation::IsProgramWindow(WindowId id) const {
    // Zero stands for no window, and without the windows service no id can be compared.
    if (id == 0 || !services().windows) return false;
    // Only widgets whose native window exists are asked for an id.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_WState_Created) && services().windows->idOf(w) == id)
            return true;
    return false;
}

void Activation::activationKeyPressed(bool& discard) {
    discard = true;
}

void Activation::activationKeyReleased(bool& discard) {
    discard = true;
    hookTimer_->start();
}

void Activation::activationTick() {
    hookTimer_->stop();
    Windows* win = services().windows;
    if (!win) return;
    const WindowId self = win->idOf(&window_);
    const WindowId f = win->foreground();

    // Outside the tray, the window goes to the tray when the foreground is the same as at the tray
    // click and the window was last in front, or when the window itself is in front; another
    // program window in front changes nothing. In every other case the window is brought forward.
    if (!window_.isMinimizedToTray()) {
        if (f == clickForeground_ && lastForeground_ == self) {
            window_.minimizeToTray();
            return;
        }
        if (IsProgramWindow(f)) {
            if (f == self) window_.minimizeToTray();
            return;
        }
    } else {
        window_.restoreFromTray();
    }

    // Raising to topmost around setForeground puts the window above the others; reading the
    // foreground again tells whether the switch took hold.
    win->setTopmost(&window_, true);
    win->setForeground(&window_);
    const WindowId g = win->foreground();
    win->setTopmost(&window_, false);

    if (IsProgramWindow(g)) {
        activationRetries_ = 0;
        if (g == self) lastForeground_ = self;
        return;
    }
    // After a failed switch, the configured function key is sent, at most five times in a row; the
    // next successful switch resets the count. A setting of 1 sends nothing.
    if (++activationRetries_ > 5) return;
    const int key = app().Settings.FunctionKey;
    if (key == 1) return;
    if (services().keys) services().keys->sendFunctionKey(key + 111);
}

void Activation::trayIconEvent(int trayCode) {
    Windows* win = services().windows;
    // Both releases record the foreground at the moment of the click, which activationTick
    // compares with the foreground later.
    if (trayCode == 514) {
        clickForeground_ = win ? win->foreground() : 0;
        hookTimer_->start();
    } else if (trayCode == 517) {
        clickForeground_ = win ? win->foreground() : 0;
        // "Sync now" leads the menu when sync is set up.
        BackgroundSync* sync = window_.backgroundSync();
        QStringList items;
        if (sync) items << QStringLiteral("Sync now");
        items << QStringLiteral("Close") << QStringLiteral("Cancel");
        // The shift makes Close 0 in both menus: with sync, Sync now 0 becomes -1, Close 1 becomes
        // 0 and Cancel 2 becomes 1. Any other result, such as a dismissed menu, counts as Cancel.
        const int choice = services().dialogs->popupMenu(items) - (sync ? 1 : 0);
        if (choice == -1 && sync)
            sync->syncNow();
        else if (choice == 0)
            closeFromTray();
        else
            cancelTrayMenu();
    }
}

void Activation::closeFromTray() {
    if (services().tray) services().tray->remove();
    // The exit happens at the next clock tick, where an unsaved contact can still call it off.
    exitRequested_ = true;
}

void Activation::ShowRequested() {
    window_.restoreFromTray();
    if (services().windows) services().windows->setForeground(&window_);
}

void Activation::edgeWatchTick() {
    Services& sv = services();
    if (!sv.pointer) return;
    const EdgeScreen screen = CurrentEdgeScreen();
    const QPoint px = sv.pointer->pos();
    // Once the pointer reaches an edge, watching stops until the next clock tick starts it again,
    // even when no place is found below.
    if (!PointerOnEdge(px, screen)) return;
    edgeTimer_->stop();

    const SettingsRecord& s = app().Settings;
    const EdgeChoice edges{s.EdgeTop == 1, s.EdgeBottom == 1, s.EdgeLeft == 1, s.EdgeRight == 1};
    const std::optional<QRect> place = EdgeButtonPlace(px, screen, edges, QSize(1056, 336));
    if (!place) return;

    // The button is created once and reused; closing it stops the leave watch.
    if (!edge_) {
        edge_ = new EdgeButton();
        edge_->winBtnMouseUp = [this] { edgeButtonClicked(); };
        edge_->unloaded = [this] { edgeOffTimer_->stop(); };
    }
    // edgeTwips_ is the rectangle edgeButtonWatchTick tests the pointer against.
    edgeTwips_ = *place;
    edge_->move(PxX(place->x()), PxY(place->y()));
    if (QApplication::activeModalWidget()) return; // cannot show while a modal form is open
    edge_->show();
    if (sv.windows) sv.windows->setTopmost(edge_, true);
    edgeOffTimer_->start();
}

void Activation::edgeButtonWatchTick() {
    if (!edge_ || !services().pointer) return;
    const QPoint t = PointerTwips(services().pointer->pos(), CurrentEdgeScreen());
    // Leaving the button's rectangle removes the button.
    if (PointerLeftButton(t, edgeTwips_)) unloadEdgeForm();
}

void Activation::edgeButtonClicked() {
    window_.restoreFromTray();
    unloadEdgeForm();
}

void Activation::unloadEdgeForm() {
    // edge_ is cleared before the delete, so the pointer is null rather than dangling while the
    // button is destroyed.
    if (!edge_) return;
    EdgeButton* f = edge_;
    edge_ = nullptr;
    f->hide();
    delete f;
}

} // namespace tw
