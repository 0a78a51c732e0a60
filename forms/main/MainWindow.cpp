#include "forms/main/MainWindow.h"

#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/editor/ContactEditor.h"
#include "forms/main/Activation.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/BoardPanel.h"
#include "forms/main/EdgeButton.h"
#include "forms/main/FindPanel.h"
#include "forms/main/FolderWatch.h"
#include "model/AppState.h"
#include "rules/EditorRules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <map>
#include <memory>

namespace tw {

namespace {

constexpr int kFormWidth = 11880;
constexpr int kFormHeight = 8184;
const char* const kTrayTip = "Dialer";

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

void Grow(QWidget* w, int dHeight) {
    QRect t = TwipsOf(w);
    t.setHeight(t.height() + dHeight);
    PlaceTwips(w, t);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    SetFixedWindowFlags(this, Qt::Window, true);
    folderWatch_ =
        new FolderWatch(this, [this] { return bool(unloadEditor) || board_->choosingGroup(); });
    build();
    connect(findPanel_, &FindPanel::matchFound, board_, &BoardPanel::showMatch);
    connect(findPanel_, &FindPanel::messageShowing, this,
            [this](bool up) { activation_->holdClock(up); });
    connect(board_, &BoardPanel::openContact, this, &MainWindow::openEditor);
    connect(board_, &BoardPanel::quickHelpWanted, this, &MainWindow::showQuickHelp);
    connect(board_, &BoardPanel::dragStarting, findPanel_, &FindPanel::hideFindPanel);
    connect(board_, &BoardPanel::minimizeWanted, this, &MainWindow::minimizeToTray);
    activation_ = new Activation(*this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { systemClosing_ = true; });
    qApp->installEventFilter(this);
    connectPanelButtons();
    connectQuickHelp();
}

MainWindow::~MainWindow() {
    // The board stops showing the model before its widgets go.
    delete board_;
    board_ = nullptr;
}

void MainWindow::build() {
    setFixedSize(PxX(kFormWidth), PxY(kFormHeight));

    controlsPanel_ = MakeFrame(this, "controlsPanel", QRect(8172, 36, 3684, 8076));

    const HelpPanel help = MakeHelpPanel(controlsPanel_, "helpPanel", QRect(72, 108, 3504, 2712),
                                         QRect(108, 36, 3216, 228), QRect(108, 504, 3216, 4116));
    helpPanel_ = help.frame;
    helpLabels_ = help.labels;

    minimizeButton_ =
        MakeButton(controlsPanel_, "minimizeButton", "Minimize", QRect(72, 108, 3504, 2712));
    minimizeButton_->hide();

    globalChangeButton_ = MakeButton(controlsPanel_, "globalChangeButton", "Number/Address Changes",
                                     QRect(72, 5472, 2352, 372));
    optionsButton_ =
        MakeButton(controlsPanel_, "optionsButton", "Options", QRect(72, 5940, 1164, 372));
    upgradesButton_ =
        MakeButton(controlsPanel_, "upgradesButton", "Upgrades", QRect(1260, 5940, 1164, 372));

    focusSink_ = MakeHoldfocus(this, QRect(-500, 9285, 192, 84));
    board_ = new BoardPanel(this, controlsPanel_, focusSink_);

    findPanel_ = new FindPanel(this, controlsPanel_, focusSink_);
}

void MainWindow::prepare() {
    setWindowIcon(AppIcon());
    setWindowTitle(app().InitialCaption);
    // The window exists from here on, shown or not: another copy finds it by
    // its caption even while it waits hidden in the tray.
    (void)winId();
}

void MainWindow::adjustForSmallFonts() {
    board_->adjustForSmallFonts();
    Grow(controlsPanel_, 20);
}

void MainWindow::showHelpPanel(bool on) {
    helpPanel_->setVisible(on);
    minimizeButton_->setVisible(!on);
}

QSize MainWindow::outerSizeTwips() const {
    const QRect frame = frameGeometry();
    return QSize(qRound(TwX(frame.width())), qRound(TwY(frame.height())));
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

// The quick help of the window's own controls; the board asks for that of its
// controls.
void MainWindow::connectQuickHelp() {
    const auto keys =
        std::make_shared<const std::map<QObject*, MainHelp>>(std::map<QObject*, MainHelp>{
            {helpPanel_, MainHelp::HelpPanel},
            {helpLabels_[0], MainHelp::HelpPanel},
            {helpLabels_[1], MainHelp::HelpPanel},
            {globalChangeButton_, MainHelp::GlobalChangeButton},
            {controlsPanel_->findChild<QWidget*>(QStringLiteral("findButton")),
             MainHelp::NameSearchButton},
            {optionsButton_, MainHelp::OptionsButton},
            {upgradesButton_, MainHelp::UpgradesButton},
        });
    auto* tap = new EventTap(
        [this, keys](QObject* o, QEvent* e) {
            if (e->type() != QEvent::MouseMove) return false;
            auto it = keys->find(o);
            if (it != keys->end()) showQuickHelp(it->second);
            return false;
        },
        this);
    for (const auto& [o, key] : *keys) {
        auto* w = static_cast<QWidget*>(o);
        w->setMouseTracking(true);
        w->installEventFilter(tap);
    }
}

void MainWindow::showQuickHelp(MainHelp key) {
    if (auto text = quickHelp_.take(key)) {
        helpLabels_[0]->setText(text->title);
        helpLabels_[1]->setText(text->body);
    }
}

// Minimising, closing and the window's own keys.

void MainWindow::minimizeToTray() {
    minimized_ = true;
    followWindowState();
}

void MainWindow::restoreFromTray() {
    minimized_ = false;
    followWindowState();
}

void MainWindow::followWindowState() {
    if (firstStartPending_) return;
    if (minimized_)
        hide();
    else
        show();
    if (TrayIcon* tray = services().tray) {
        tray->remove();
        tray->add(AppIcon(), trayTip());
    }
}

QString MainWindow::trayTip() const {
    QString tip = QLatin1String(kTrayTip);
    if (sync_) {
        const QString line = sync_->statusLine();
        if (!line.isEmpty()) tip += QLatin1Char('\n') + line;
    }
    return tip;
}

void MainWindow::setBackgroundSync(BackgroundSync* sync) {
    sync_ = sync;
    if (!sync) {
        folderWatch_->reloaded = nullptr;
        if (TrayIcon* tray = services().tray) tray->setToolTip(trayTip());
        return;
    }
    connect(sync, &BackgroundSync::syncEnded, this, [this] {
        if (TrayIcon* tray = services().tray) tray->setToolTip(trayTip());
        // The sync's writes reach the board as another copy's would; under
        // an open editor the check waits until it has closed.
        folderWatch_->checkSoon();
    });
    // Files changed by another program (an import from the command line,
    // another copy) go to the server too; the board reloaded after the
    // sync's own writes does not start another sync.
    folderWatch_->reloaded = [this] {
        if (sync_ && !sync_->running() && !sync_->endedWithinMs(2000)) sync_->dataChanged();
    };
}

void MainWindow::stopBackgroundWork() {
    if (sync_) sync_->stopForQuit();
}

void MainWindow::minimizeClicked() {
    focusSink_->setFocus();
    minimizeToTray();
}

bool MainWindow::keyReleased(int keyCode) {
    if (findPanel_->FindKeys(keyCode)) return true;
    if (keyCode == 112) showHelpPanel(true);
    return false;
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (!systemClosing_) {
        // The user's close box only minimises.
        e->ignore();
        minimizeToTray();
        return;
    }
    e->accept();
    QCoreApplication::processEvents();
    stopBackgroundWork();
    EndProgram(0);
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // The window manager's own minimise hides into the tray like every
        // other way of minimising.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                minimizeToTray();
            },
            Qt::QueuedConnection);
    }
    QWidget::changeEvent(e);
}

bool MainWindow::eventFilter(QObject* o, QEvent* e) {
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
            if (code && keyReleased(code)) return true;
        }
    }
    if (o == minimizeButton_ && e->type() == QEvent::MouseButtonRelease) {
        QMetaObject::invokeMethod(this, &MainWindow::minimizeClicked, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(o, e);
}

} // namespace tw
