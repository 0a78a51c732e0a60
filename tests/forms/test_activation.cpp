// The main window in the background: the clock timer, the activation key,
// the tray icon, the edge button, minimising and closing.
#include "MainControls.h"
#include "app/StartUp.h"
#include "forms/Twips.h"
#include "forms/main/Activation.h"
#include "forms/main/EdgeButton.h"
#include "forms/main/MainWindow.h"
#include "rules/ClockText.h"
#include "storage/BoardLoad.h"
#include "support/Fixtures.h"

#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tw;
using namespace tw::test;

namespace {

// A window id that belongs to none of this program's windows; the tests put it in front as another
// application.
constexpr WindowId kOtherApp = 0x5000001;

class ActivationTest : public DataTest {
  protected:
    // Each test starts with activation key setting 5, the board loaded, and the window prepared
    // and restored. Another application is in front and the tray's call record is empty, so the
    // checks see only the test's own calls.
    void SetUp() override {
        DataTest::SetUp();
        app().Settings.FunctionKey = 5;
        LoadBoardOrExit();
        window = std::make_unique<MainWindow>();
        window->prepare();
        window->restoreFromTray();
        platform.windows.active = kOtherApp;
        platform.tray.calls.clear();
    }
    // The id the platform gives the main window, compared with platform.windows.active.
    WindowId self() { return platform.windows.idOf(window.get()); }
    // Timers are found by object name, and a missing one also fails the test.
    QTimer* timer(const char* name) const {
        auto* t = window->findChild<QTimer*>(QLatin1String(name));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(ActivationTest, KeyBringsTheMinimisedWindowForward) {
    window->minimizeToTray();
    ASSERT_FALSE(window->isVisible());
    window->activation().activationTick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimizedToTray());
    // Bringing the window forward goes through topmost, then foreground, then dropping topmost, in
    // that order.
    EXPECT_EQ(platform.windows.calls, QStringList({"topmost", "foreground", "not topmost"}));
    EXPECT_EQ(platform.windows.active, self());
    EXPECT_EQ(window->activation().lastForeground(), self());
    // The foreground was granted at once, so no retry was counted and no key was sent.
    EXPECT_EQ(window->activation().activationRetries(), 0);
    EXPECT_TRUE(platform.keys.sent.empty());
}

TEST_F(ActivationTest, KeyMinimisesTheWindowWhenItIsInFront) {
    platform.windows.active = self();
    // With the main window already in front, the same tick hides it into the tray instead and
    // makes no window calls.
    window->activation().activationTick();
    EXPECT_TRUE(window->isMinimizedToTray());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(platform.windows.calls.isEmpty());
}

TEST_F(ActivationTest, KeyDoesNothingWhileAnotherWindowOfTheProgramIsInFront) {
    QDialog dialog(window.get());
    dialog.show();
    // A dialog of the program is in front, so the tick neither shows nor hides the window.
    platform.windows.active = platform.windows.idOf(&dialog);
    window->activation().activationTick();
    EXPECT_FALSE(window->isMinimizedToTray());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(platform.windows.calls.isEmpty());
}

TEST_F(ActivationTest, RefusedForegroundResendsTheKeyFiveTimesThenStops) {
    platform.windows.grantForeground = false;
    // Eight refused ticks send the key only five times, each as code 116 for setting 5, while the
    // retry count keeps rising to 8.
    for (int attempt = 1; attempt <= 8; ++attempt) window->activation().activationTick();
    EXPECT_EQ(platform.keys.sent, std::vector<int>(5, 116));
    EXPECT_EQ(window->activation().activationRetries(), 8);
    // A success resets the count; the next refusal resends again.
    platform.windows.grantForeground = true;
    window->activation().activationTick();
    EXPECT_EQ(window->activation().activationRetries(), 0);
    platform.windows.grantForeground = false;
    // The successful tick put the main window in front, so another application is put back in
    // front before the next refusal.
    platform.windows.active = kOtherApp;
    window->activation().activationTick();
    // One more send, because the cap of five counts from the last reset.
    EXPECT_EQ(platform.keys.sent.size(), 6u);
}

TEST_F(ActivationTest, WithoutAnActivationKeyNothingIsResent) {
    // The test treats setting 1 as no activation key: refusals are still counted, but nothing is
    // sent.
    app().Settings.FunctionKey = 1;
    platform.windows.grantForeground = false;
    window->activation().activationTick();
    EXPECT_TRUE(platform.keys.sent.empty());
    EXPECT_EQ(window->activation().activationRetries(), 1);
}

TEST_F(ActivationTest, HookEventsAreSwallowedAndTheReleaseStartsTheActivation) {
    bool discard = false;
    platform.hook.keyDownHook(discard);
    // Both hook calls set the discard flag, so the hook swallows both events; only the release
    // starts the 100 ms activation timer.
    EXPECT_TRUE(discard);
    EXPECT_FALSE(timer("activationTimer")->isActive());
    discard = false;
    platform.hook.keyUpHook(discard);
    EXPECT_TRUE(discard);
    EXPECT_TRUE(timer("activationTimer")->isActive());
    EXPECT_EQ(timer("activationTimer")->interval(), 100);
}

TEST_F(ActivationTest, TrayLeftClickTogglesTheWindow) {
    // The window was active before the click and the click left the
    // foreground where it was: the click minimises.
    platform.windows.active = kOtherApp;
    window->activation().setLastForeground(self());
    // 514 is the code the tray test expects from a left click.
    platform.tray.event(514);
    // The foreground at the moment of the click is kept for the tick to compare.
    EXPECT_EQ(window->activation().clickForeground(), kOtherApp);
    EXPECT_TRUE(timer("activationTimer")->isActive());
    window->activation().activationTick();
    EXPECT_TRUE(window->isMinimizedToTray());
    // Clicked again from another application: it comes back.
    platform.tray.event(514);
    window->activation().activationTick();
    EXPECT_FALSE(window->isMinimizedToTray());
    EXPECT_EQ(platform.windows.active, self());
}

TEST_F(ActivationTest, TrayMenuCloseEndsWithinATickAndCancelDoesNothing) {
    // menuChoices holds the answers to the menus to come; 1 picks Cancel.
    platform.dialogs.menuChoices = {1};
    // 517 is the code the tray test expects from a right click, and here it opens the two-item
    // menu.
    platform.tray.event(517);
    ASSERT_EQ(platform.dialogs.menus.size(), 1u);
    EXPECT_EQ(platform.dialogs.menus[0], QStringList({"Close", "Cancel"}));
    EXPECT_FALSE(window->activation().exitRequested());
    platform.tray.event(517); // closed without a choice
    EXPECT_FALSE(window->activation().exitRequested());

    platform.dialogs.menuChoices = {0};
    platform.tray.event(517);
    // Choosing Close removes the tray icon at once; the program itself ends on the next clock
    // tick.
    EXPECT_FALSE(platform.tray.shown);
    EXPECT_TRUE(window->activation().exitRequested());
    bool editorUnloaded = false;
    window->unloadEditor = [&] {
        editorUnloaded = true;
        return true;
    };
    // The clock tick unloads the editor through unloadEditor before it ends with ProgramEnded.
    EXPECT_THROW(window->activation().clockTick(), ProgramEnded);
    EXPECT_TRUE(editorUnloaded);
}

TEST_F(ActivationTest, CloseBoxAndMinimizeButtonHideIntoTheTray) {
    window->show();
    window->close();
    EXPECT_TRUE(window->isMinimizedToTray());
    EXPECT_FALSE(window->isVisible());
    // Hiding adds the tray icon again, removing any earlier one first.
    EXPECT_EQ(platform.tray.calls, QStringList({"remove", "add"}));
    EXPECT_TRUE(platform.tray.shown);
    EXPECT_EQ(platform.tray.tip, "Dialer");

    window->restoreFromTray();
    // The help panel takes the minimize button's place, so it is hidden to let the button be
    // clicked.
    window->showHelpPanel(false);
    QTest::mouseClick(Named<QPushButton>(*window, "minimizeButton"), Qt::LeftButton);
    // Lets the work queued by the click run before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isMinimizedToTray());
}

TEST_F(ActivationTest, TheWindowManagersMinimiseAlsoHidesIntoTheTray) {
    window->show();
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isMinimizedToTray());
    EXPECT_FALSE(window->isVisible());
    // The minimised state is cleared again, so the window ends up hidden rather than left
    // minimised.
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    window->restoreFromTray();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ActivationTest, F1ShowsTheHelpPanelInPlaceOfTheMinimizeButton) {
    window->showHelpPanel(false);
    window->activateWindow();
    // F1 is sent to the control named focusSink.
    QTest::keyClick(Named(*window, "focusSink"), Qt::Key_F1);
    EXPECT_TRUE(Named<QFrame>(*window, "helpPanel")->isVisibleTo(window.get()));
    EXPECT_FALSE(Named<QPushButton>(*window, "minimizeButton")->isVisibleTo(window.get()));
    // Showing the panel with F1 leaves the HelpOff setting at 0.
    EXPECT_EQ(app().Settings.HelpOff, 0);
}

TEST_F(ActivationTest, ClockTimerKeepsCaptionAndPositionAndWatchesForCopies) {
    platform.clock.when = QDateTime(QDate(2004, 12, 22), QTime(13, 40));
    window->move(300, 200);
    // 300 and 200 pixels are saved as 4500 and 3000 twips, that is 300 × 15 and 200 × 15, so the
    // test screen has 15 twips per pixel.
    for (int tick = 1; tick <= 5; ++tick) window->activation().clockTick();
    // Position saved within a second, in twips.
    const SettingsRecord onDisk = SettingsRecord::fromBytes(ReadBytes(data("Dial.ini")));
    EXPECT_EQ(onDisk.WindowLeft, 4500);
    EXPECT_EQ(onDisk.WindowTop, 3000);
    EXPECT_NE(window->windowTitle(), CaptionFor("Wednesday  22nd Dec 04   1:40"));
    window->activation().clockTick(); // the sixth tick looks at the clock
    // 13:40 shows as 1:40 in the caption.
    EXPECT_EQ(window->windowTitle(), CaptionFor("Wednesday  22nd Dec 04   1:40"));
    EXPECT_TRUE(timer("Timer1")->isActive());

    // Not saved while minimised.
    window->minimizeToTray();
    // Moved while minimised, so the tick below must not save this position.
    window->move(10, 10);
    window->activation().clockTick();
    EXPECT_EQ(SettingsRecord::fromBytes(ReadBytes(data("Dial.ini"))).WindowLeft, 4500);

    // Another window with this caption ends the program.
    platform.windows.titles[0x7000001] = window->windowTitle();
    EXPECT_THROW(window->activation().clockTick(), ProgramEnded);
}

TEST_F(ActivationTest, EdgeWatchRunsOnlyWhileAnotherProgramIsInFront) {
    platform.windows.active = self();
    window->activation().clockTick();
    // The main window is in front, so the edge watch does not run.
    EXPECT_FALSE(timer("edgeWatchTimer")->isActive());
    platform.windows.active = kOtherApp;
    window->activation().clockTick();
    EXPECT_TRUE(timer("edgeWatchTimer")->isActive());
    platform.windows.active = self();
    window->minimizeToTray();
    window->activation().clockTick();
    // Once the window is minimised, the watch keeps running even with active set to the main
    // window.
    EXPECT_TRUE(timer("edgeWatchTimer")->isActive());
}

TEST_F(ActivationTest, EdgeButtonComesUpAtTheEdgeAndGoesWhenLeft) {
    // A 1024 by 768 pixel screen in twips, at 15 twips per pixel.
    platform.screen.width = 1024 * 15;
    platform.screen.height = 768 * 15;
    app().Settings.EdgeTop = 1;
    window->minimizeToTray();
    platform.pointer.at = QPoint(106, 0);
    timer("edgeWatchTimer")->start();
    window->activation().edgeWatchTick();
    EXPECT_EQ(window->activation().edgeForm(), nullptr);
    // At 106 pixels no button comes up, and the tick stops the watch timer.
    EXPECT_FALSE(timer("edgeWatchTimer")->isActive());

    // 107 pixels is 1605 twips. One pixel further along the top edge than the last tick, the
    // button appears.
    platform.pointer.at = QPoint(107, 0);
    window->activation().edgeWatchTick();
    EdgeButton* edge = window->activation().edgeForm();
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->isVisible());
    // The button's left edge sits 528 twips left of the pointer's 1605, at the top of the screen.
    EXPECT_EQ(edge->pos(), QPoint(PxX(1605 - 528), 0));
    EXPECT_EQ(edge->dialerButton->text(), "Dialer");
    EXPECT_TRUE(platform.windows.calls.contains("topmost"));
    // A second timer now watches whether the pointer leaves the button.
    EXPECT_TRUE(timer("edgeButtonTimer")->isActive());

    platform.pointer.at = QPoint(107, 29); // 435 twips: within 100 of the button
    window->activation().edgeButtonWatchTick();
    EXPECT_NE(window->activation().edgeForm(), nullptr);
    platform.pointer.at = QPoint(107, 30); // 450 twips: gone
    window->activation().edgeButtonWatchTick();
    EXPECT_EQ(window->activation().edgeForm(), nullptr);
    EXPECT_FALSE(timer("edgeButtonTimer")->isActive());
}

TEST_F(ActivationTest, EdgeButtonClickRestoresTheWindow) {
    app().Settings.EdgeLeft = 1;
    window->minimizeToTray();
    // The pointer is on the left edge, and EdgeLeft is set.
    platform.pointer.at = QPoint(0, 300);
    window->activation().edgeWatchTick();
    ASSERT_NE(window->activation().edgeForm(), nullptr);
    // A right click also restores the window and removes the edge button.
    QTest::mouseClick(window->activation().edgeForm()->dialerButton, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isMinimizedToTray());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->activation().edgeForm(), nullptr);
}

TEST_F(ActivationTest, AnotherCopyAskingBringsTheWindowForward) {
    window->minimizeToTray();
    // Calls the callback the window installed for another copy's request to show.
    platform.windows.showRequested();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(platform.windows.active, self());
}

using SingleInstanceTest = DataTest;

TEST_F(SingleInstanceTest, FindsTheRunningCopyByItsCaptionOrTheMinuteBefore) {
    platform.clock.when = QDateTime(QDate(2004, 2, 1), QTime(9, 0));
    // No window has the caption, so the current minute's caption is kept as InitialCaption and no
    // copy is asked to show.
    CheckSingleInstance();
    EXPECT_EQ(app().InitialCaption, CaptionFor("Sunday  1st Feb 04   9:00"));
    EXPECT_TRUE(platform.windows.askedToShow.empty());

    // A caption from the minute before (8:59 against 9:00) still counts as the running copy: that
    // copy is asked to show, and this start ends.
    platform.windows.titles[0x4000010] = CaptionFor("Sunday  1st Feb 04   8:59");
    EXPECT_THROW(CheckSingleInstance(), ProgramEnded);
    EXPECT_EQ(platform.windows.askedToShow, std::vector<WindowId>{0x4000010});

    // With a copy under the current minute's caption as well, the last copy asked to show is that
    // one.
    platform.windows.titles[0x4000020] = CaptionFor("Sunday  1st Feb 04   9:00");
    EXPECT_THROW(CheckSingleInstance(), ProgramEnded);
    EXPECT_EQ(platform.windows.askedToShow.back(), WindowId(0x4000020));
}
