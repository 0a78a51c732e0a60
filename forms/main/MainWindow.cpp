#include "forms/main/MainWindow.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/main/Activation.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/EdgeButton.h"
#include "forms/main/FindPanel.h"
#include "forms/main/FolderWatch.h"
#include "model/AppState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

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
    folderWatch_ = new FolderWatch(this, [this] { return bool(unloadEditor) || choosingGroup_; });
    build();
    connect(findPanel_, &FindPanel::matchFound, this, &MainWindow::showMatch);
    connect(findPanel_, &FindPanel::messageShowing, this,
            [this](bool up) { activation_->holdClock(up); });
    board().view = this;
    activation_ = new Activation(*this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { systemClosing_ = true; });
    qApp->installEventFilter(this);
    connectPanelButtons();
    connectBoard();
}

MainWindow::~MainWindow() {
    if (board().view == this) board().view = nullptr;
}

void MainWindow::build() {
    setFixedSize(PxX(kFormWidth), PxY(kFormHeight));

    static const char* const kFrameNames[] = {"Pal1Frame", "Pal2Frame", "Pal3Frame"};
    static const char* const kHeadNames[] = {"Pal1Head", "Pal2Head", "Pal3Head"};
    static const char* const kHeadTexts[] = {"Group One", "Group Two", "Group Three"};
    const int frameLeft[] = {36, 2736, 5436};
    const int frameWidth[] = {2676, 2676, 2712};
    const int headHeight[] = {336, 324, 324};
    for (int c = 0; c < 3; ++c) {
        QFrame* f = MakeFrame(this, kFrameNames[c], QRect(frameLeft[c], 36, frameWidth[c], 8100));
        frames_[size_t(c)] = f;
        QLabel* h = MakeBoxedLabel(f, kHeadNames[c], QRect(36, 36, 2568, headHeight[c]));
        h->setAlignment(Qt::AlignCenter);
        h->setText(QLatin1String(kHeadTexts[c]));
        SetColors(h, kWhite, kBlack);
        h->setCursor(Qt::PointingHandCursor);
        heads_[size_t(c)] = h;
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            const QByteArray name = QStringLiteral("Pal%1(%2)").arg(c + 1).arg(i).toLatin1();
            QLabel* s = MakeBoxedLabel(f, name.constData(), QRect(36, 432 + 252 * i, 2568, 240));
            SetColors(s, kWhite, kBlack);
            slots_[size_t(c)][size_t(i)] = s;
        }
    }

    controlsPanel = MakeFrame(this, "controlsPanel", QRect(8172, 36, 3684, 8076));

    const HelpPanel help = MakeHelpPanel(controlsPanel, "helpPanel", QRect(72, 108, 3504, 2712),
                                         QRect(108, 36, 3216, 228), QRect(108, 504, 3216, 4116));
    helpPanel = help.frame;
    helpLabels = help.labels;

    minimizeButton =
        MakeButton(controlsPanel, "minimizeButton", "Minimize", QRect(72, 108, 3504, 2712));
    minimizeButton->hide();

    detailsPane = MakeFrame(controlsPanel, "detailsPane", QRect(72, 2916, 3504, 2460));
    detailsName = MakeBoxedLabel(detailsPane, "detailsName", QRect(72, 36, 3288, 240));
    detailsNumber = MakeBoxedLabel(detailsPane, "detailsNumber", QRect(72, 288, 3288, 240));
    detailsEmail = MakeBoxedLabel(detailsPane, "detailsEmail", QRect(72, 540, 3288, 240));
    detailsNotes = MakeBoxedLabel(detailsPane, "detailsNotes", QRect(72, 864, 3288, 1524));
    detailsNotes->setWordWrap(true);
    detailsNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* l : {detailsName, detailsNumber, detailsEmail, detailsNotes})
        SetColors(l, kWhite, kBlack);

    globalChangeButton = MakeButton(controlsPanel, "globalChangeButton", "Number/Address Changes",
                                    QRect(72, 5472, 2352, 372));
    optionsButton =
        MakeButton(controlsPanel, "optionsButton", "Options", QRect(72, 5940, 1164, 372));
    upgradesButton =
        MakeButton(controlsPanel, "upgradesButton", "Upgrades", QRect(1260, 5940, 1164, 372));

    trash = MakeFrame(controlsPanel, "Trash", QRect(72, 6408, 3504, 1560));
    trash->setFrameStyle(QFrame::Box | QFrame::Plain);
    trashLabel = MakeLabel(trash, "trashLabel(0)", "", QRect(108, 504, 3252, 228));
    trashLabel->setText(QStringLiteral("Trash"));
    trashLabel->setAlignment(Qt::AlignCenter);
    trashLabel->setFont(BoldSansSerif());

    dialButton = MakeButton(this, "DialButton", "Dial", QRect(0, 0, 612, 240));
    emailButton = MakeButton(this, "EmailButton", "Email", QRect(0, 0, 612, 240));
    dialButton->hide();
    emailButton->hide();

    focusSink = MakeHoldfocus(this, QRect(-500, 9285, 192, 84));

    findPanel_ = new FindPanel(this, controlsPanel, focusSink);
}

void MainWindow::prepare() {
    setWindowIcon(AppIcon());
    setWindowTitle(app().InitialCaption);
    // The window exists from here on, shown or not: another copy finds it by
    // its caption even while it waits hidden in the tray.
    (void)winId();
}

void MainWindow::adjustForSmallFonts() {
    for (QWidget* w : {static_cast<QWidget*>(detailsName), static_cast<QWidget*>(detailsNumber),
                       static_cast<QWidget*>(detailsEmail)})
        Grow(w, 15);
    for (QWidget* w : {static_cast<QWidget*>(frames_[0]), static_cast<QWidget*>(frames_[1]),
                       static_cast<QWidget*>(frames_[2]), static_cast<QWidget*>(controlsPanel)})
        Grow(w, 20);
    Grow(detailsNotes, -20);
    dialButton->setFont(SmallFonts());
    emailButton->setFont(SmallFonts());
    int offset = 0;
    for (int i = 0; i < kSlotsPerGroup; ++i) {
        if (i == 2 || i == 7 || i == 12 || i == 17 || i == 22 || i == 27) offset += 15;
        for (auto& column : slots_) {
            QLabel* s = column[size_t(i)];
            s->setFont(SmallFonts());
            PlaceTwips(s, TwipsOf(s).translated(0, offset - 30));
        }
    }
}

void MainWindow::showHelpPanel(bool on) {
    helpPanel->setVisible(on);
    minimizeButton->setVisible(!on);
}

QSize MainWindow::outerSizeTwips() const {
    const QRect frame = frameGeometry();
    return QSize(qRound(TwX(frame.width())), qRound(TwY(frame.height())));
}

void MainWindow::slotChanged(int column, int index) {
    const SlotLabel& s = board().slot(column, index);
    QLabel* l = slotLabel(column, index);
    l->setText(s.caption);
    SetColors(l, s.backColor, s.foreColor);
}

void MainWindow::headChanged(int column) {
    const HeadLabel& h = board().head(column);
    QLabel* l = columnHead(column);
    QFont f = l->font();
    f.setBold(h.bold);
    f.setItalic(h.italic);
    l->setFont(f);
    l->setText(h.caption);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ToQColor(h.backColor, p));
    l->setPalette(p);
}

void MainWindow::detailsChanged() {
    const Board& b = board();
    detailsName->setText(b.detailsName);
    detailsNumber->setText(b.detailsNumber);
    detailsEmail->setText(b.detailsEmail);
    detailsNotes->setText(b.detailsNotes);
    dialButton->setVisible(b.DialButtonVisible);
    emailButton->setVisible(b.EmailButtonVisible);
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
    focusSink->setFocus();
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
    if (o == minimizeButton && e->type() == QEvent::MouseButtonRelease) {
        QMetaObject::invokeMethod(this, &MainWindow::minimizeClicked, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(o, e);
}

} // namespace tw
