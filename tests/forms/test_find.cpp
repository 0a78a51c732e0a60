// The name search panel and its keys on the real main window, and the global
// change dialog opened from the board.
#include "BoardFixture.h"
#include "forms/global/GlobalChangeDialog.h"
#include "forms/main/FindPanel.h"
#include "rules/NameSearch.h"
#include "storage/DataPaths.h"
#include "storage/Settings.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

using namespace tw;
using namespace tw::test;

namespace {

// Each helper that sends a key or a click then processes pending events, so the window's handlers
// have run before the next expectation reads widgets, the find state or the fake platform.
class FindTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        SaveSettingsOrExit();
    }
    // Every contact placed this way has the number "555 0100", which the match test expects the
    // hover display to show.
    void named(int group, int slot, const char* name) {
        put(group, slot, SampleContact(name, "555 0100", ""));
    }
    // Focus goes to focusSink rather than the find box, so a following space reaches the window as
    // a key and not as typed text.
    void start() {
        open();
        window->activateWindow();
        Named(*window, "focusSink")->setFocus();
    }
    void key(QWidget* w, Qt::Key k) {
        QTest::keyClick(w, k);
        QCoreApplication::processEvents();
    }
    void click(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseClick(w, b, {}, mid(w));
        QCoreApplication::processEvents();
    }
    // Return goes to the find box, where the search handles it; each call is a full press and
    // release.
    void enter() { key(control<QLineEdit>("findText"), Qt::Key_Return); }
    // The pixel the search puts the pointer on for slot `slot` of `column`.
    QPoint pointerFor(int column, int slot) {
        // The window origin is converted from pixels to twips by multiplying by tpp(), matching
        // the twip rectangles of the frame and slot; the result is compared with where the fake
        // platform last put the pointer.
        const QPoint o = window->mapToGlobal(QPoint(0, 0));
        return SearchPointerPixels(QPointF(o.x() * tpp(), o.y() * tpp()),
                                   TwipsOf(BoardFrame(*window, column)),
                                   TwipsOf(BoardSlot(*window, column, slot)), tpp(), tpp());
    }
    // Reads Dial.ini from disk rather than app().Settings, so a test can tell the column 3 group
    // in memory from the one that was saved.
    int savedColumn3() {
        return SettingsRecord::fromBytes(ReadBytes(data("Dial.ini"))).Column3Group;
    }
    // isHidden reports the panel's own hidden flag, so the check does not depend on whether the
    // window itself is shown.
    bool panelOpen() { return !control("findPanel")->isHidden(); }
    const FindStateRecord& state() { return window->findPanel().search().state(); }
};

} // namespace

TEST_F(FindTest, TheSpaceBarOpensThePanelOnlyWhileItIsClosed) {
    start();
    EXPECT_FALSE(panelOpen());
    key(Named(*window, "focusSink"), Qt::Key_Space);
    EXPECT_TRUE(panelOpen());
    EXPECT_EQ(state().Active, 1);
    // SavedGroup records column 3's group when the panel opens: 2 here, and 40 in the drag test,
    // where the search left another group in column 3.
    EXPECT_EQ(state().SavedGroup, 2);
    EXPECT_EQ(state().Phase, 1);
    EXPECT_TRUE(control<QLineEdit>("findText")->hasFocus());
    EXPECT_EQ(control<QLineEdit>("findText")->text(), "");

    // While it is open a space is typing.
    QTest::keyClicks(control<QLineEdit>("findText"), "a b ");
    QCoreApplication::processEvents();
    EXPECT_TRUE(panelOpen());
    EXPECT_EQ(control<QLineEdit>("findText")->text(), "a b ");

    // Find while it is open selects what was typed.
    Named(*window, "focusSink")->setFocus();
    // Focus is moved away first, so the check shows that Find itself puts focus back in the box.
    click(control("findButton"));
    EXPECT_EQ(control<QLineEdit>("findText")->selectedText(), "a b ");
    EXPECT_TRUE(control<QLineEdit>("findText")->hasFocus());

    // Closed by Cancel, opened again by Find: empty again.
    click(control("cancelFindButton"), Qt::RightButton);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(state().Active, 0);
    click(control("findButton"), Qt::MiddleButton);
    EXPECT_TRUE(panelOpen());
    EXPECT_EQ(control<QLineEdit>("findText")->text(), "");
}

TEST_F(FindTest, EnterPutsThePointerOnEachMatchAndTheHoverDisplayShowsIt) {
    // Groups 1 and 2 are shown in columns 2 and 3, so these contacts are expected at columns 2 and
    // 3 below.
    named(1, 4, "John Smith");
    named(1, 29, "Smiley");
    named(2, 0, "Ann Smithers");
    start();
    key(Named(*window, "focusSink"), Qt::Key_Space);
    // Upper-case "SMI" still finds "Smith", "Smiley" and "Smithers", so matching ignores case.
    QTest::keyClicks(control<QLineEdit>("findText"), "SMI");

    // Baseline for the alert count: while matches remain, no alert sounds and no message appears.
    const int alerts = platform.sound.alerts;
    // Matches come in column order, and by slot within a column: slot 4 before slot 29 in column
    // 2, then column 3.
    struct Expect {
        int column, slot;
        const char* name;
    } expected[] = {{2, 4, "John Smith"}, {2, 29, "Smiley"}, {3, 0, "Ann Smithers"}};
    for (const Expect& x : expected) {
        enter();
        SCOPED_TRACE(x.name);
        EXPECT_EQ(platform.pointer.at, pointerFor(x.column, x.slot));
        EXPECT_EQ(board().HoverMark.Kind, HoverKind::BoardSlot);
        EXPECT_EQ(board().HoverMark.Column, x.column);
        EXPECT_EQ(board().HoverMark.Index, x.slot);
        EXPECT_EQ(Named<QLabel>(*window, "detailsName")->text(), x.name);
        EXPECT_EQ(Named<QLabel>(*window, "detailsNumber")->text(), "555 0100");
        EXPECT_TRUE(Named<QPushButton>(*window, "DialButton")->isVisible());
        EXPECT_TRUE(panelOpen());
    }
    EXPECT_EQ(platform.sound.alerts, alerts);
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

TEST_F(FindTest, TheEnterAfterSearchCompleteIsIgnoredOnce) {
    // Group 0 is in column 1; group 40 is shown in no column, so the search loads it into column 3
    // to show its match, as Column3Group 40 confirms.
    named(0, 3, "Ann");
    named(40, 7, "Anna");
    start();
    // Timer1 runs before the search, so the check after the message shows that completion leaves
    // it running.
    control<QTimer>("Timer1")->start();
    key(Named(*window, "focusSink"), Qt::Key_Space);
    QTest::keyClicks(control<QLineEdit>("findText"), "ann");
    enter();
    EXPECT_EQ(platform.pointer.at, pointerFor(1, 3));
    enter();
    EXPECT_EQ(platform.pointer.at, pointerFor(3, 7));
    EXPECT_EQ(app().Settings.Column3Group, 40);

    // With no third match the search reports once, sounds one alert, sets SkipEnter and restores
    // column 3 to group 2 in memory and in Dial.ini, emptying slot 7 that showed Anna.
    enter(); // nothing more
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.dialogs.messages[0].text, "Search complete !");
    EXPECT_EQ(platform.dialogs.messages[0].title, app().AppTitle);
    EXPECT_EQ(platform.sound.alerts, 1);
    EXPECT_EQ(state().SkipEnter, 1);
    EXPECT_TRUE(control<QTimer>("Timer1")->isActive());
    EXPECT_EQ(control<QLineEdit>("findText")->selectedText(), "ann");
    // Column 3 is back on its own group, on the board and on disk.
    EXPECT_EQ(app().Settings.Column3Group, 2);
    EXPECT_EQ(savedColumn3(), 2);
    EXPECT_EQ(BoardSlot(*window, 3, 7)->text(), "");
    EXPECT_TRUE(panelOpen());

    // The release of the Enter that closed the message: ignored (its press
    // was the message box's).
    platform.pointer.at = QPoint(1, 1);
    // Only a release is sent, with no press; the search ignores it, so the pointer stays where the
    // test put it and no second message appears.
    QTest::keyRelease(control<QLineEdit>("findText"), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.pointer.at, QPoint(1, 1));
    EXPECT_EQ(platform.dialogs.messages.size(), 1u);

    // The following Enter searches again from column 1.
    enter();
    EXPECT_EQ(platform.pointer.at, pointerFor(1, 3));

    // Closed with the mouse instead, the message leaves no Enter behind: a
    // new Enter pressed in the window searches.
    enter();
    enter();
    ASSERT_EQ(platform.dialogs.messages.size(), 2u);
    EXPECT_EQ(state().SkipEnter, 1);
    // Although SkipEnter is set again, a full press and release still searches, starting over at
    // Ann in column 1.
    enter();
    EXPECT_EQ(platform.pointer.at, pointerFor(1, 3));
}

TEST_F(FindTest, EscWhileOtherGroupsAreSearchedPutsColumn3BackAndSavesIt) {
    // Group 40 is shown in no column, so finding Zebedee loads it into column 3 and Phase becomes
    // 4.
    named(40, 2, "Zebedee");
    start();
    key(Named(*window, "focusSink"), Qt::Key_Space);
    QTest::keyClicks(control<QLineEdit>("findText"), "zeb");
    enter();
    EXPECT_EQ(state().Phase, 4);
    // The switch of column 3 to group 40 is already on disk before Esc is pressed.
    EXPECT_EQ(savedColumn3(), 40);
    EXPECT_EQ(BoardSlot(*window, 3, 2)->text(), "Zebedee");

    // Esc ends the search: the panel closes, column 3 returns to group 2 in memory and on disk,
    // slot 2 empties and the hover mark is cleared.
    key(control<QLineEdit>("findText"), Qt::Key_Escape);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(state().Active, 0);
    EXPECT_EQ(app().Settings.Column3Group, 2);
    EXPECT_EQ(savedColumn3(), 2);
    EXPECT_EQ(BoardSlot(*window, 3, 2)->text(), "");
    EXPECT_EQ(board().HoverMark.Kind, HoverKind::Nothing);
    // Esc and Enter do nothing more while the panel is closed.
    key(Named(*window, "focusSink"), Qt::Key_Return);
    key(Named(*window, "focusSink"), Qt::Key_Escape);
    EXPECT_EQ(savedColumn3(), 2);
}

TEST_F(FindTest, EscThatClosesADialogLeavesTheSearchAlone) {
    // Esc closes the options dialog and saves and closes the contact editor.
    // Its press and its release go to whichever window has the keyboard at
    // the time, as a desktop delivers them: once a dialog has closed, that
    // is the main window again.
    named(40, 2, "Zebedee");
    named(0, 3, "Ann");
    start();
    key(Named(*window, "focusSink"), Qt::Key_Space);
    QTest::keyClicks(control<QLineEdit>("findText"), "zeb");
    enter();
    ASSERT_EQ(app().Settings.Column3Group, 40);

    // Sends the Esc press to the dialog; if that did not close it, sends the release too and
    // expects it closed. Returns true only when the press closed the dialog, meaning the release
    // has yet to reach whichever window has the keyboard next.
    const auto escInDialog = [](QDialog& d) {
        QTest::keyPress(&d, Qt::Key_Escape);
        QCoreApplication::processEvents();
        if (d.isVisible()) {
            QTest::keyRelease(&d, Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_FALSE(d.isVisible()) << d.objectName().toStdString();
            return false;
        }
        return true; // closed on the press: the release is still to come
    };
    // Options is opened by its button; the editor opens directly on column 1, slot 3, which holds
    // Ann from group 0.
    struct Case {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"options", [this] { click(Named<QPushButton>(*window, "optionsButton")); }},
        {"editor", [this] { window->openEditor(1, 3); }},
    };
    for (const Case& c : cases) {
        bool releaseToCome = false;
        bool closed = false;
        // The dialog the platform shows next runs this queued script; the lambda captures the
        // loop's flags by reference and answers 0.
        platform.dialogs.scripts.push_back([&](QDialog& d) {
            releaseToCome = escInDialog(d);
            closed = !d.isVisible();
            return 0;
        });
        c.open();
        // An empty queue proves the dialog was shown and its script ran.
        ASSERT_TRUE(platform.dialogs.scripts.empty()) << c.what;
        EXPECT_TRUE(closed) << c.what;
        if (releaseToCome) {
            // The leftover release goes to the main window's focus widget, or to the window itself
            // when no widget has focus, as a desktop would route it.
            QWidget* focus = window->focusWidget() ? window->focusWidget() : window.get();
            QTest::keyRelease(focus, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        // Neither the press nor the leftover release may end the search: the panel stays open and
        // column 3 keeps group 40 in memory and in Dial.ini.
        EXPECT_TRUE(panelOpen()) << c.what;
        EXPECT_EQ(state().Active, 1) << c.what;
        EXPECT_EQ(app().Settings.Column3Group, 40) << c.what;
        EXPECT_EQ(savedColumn3(), 40) << c.what;
    }
    // The editor closed by Esc saved Ann's record, and the name is still "Ann".
    EXPECT_EQ(FieldText(ReadContactOrExit(app().DataFolder, 0, 3).Name), "Ann");

    // Esc pressed in the main window still ends the search.
    key(control<QLineEdit>("findText"), Qt::Key_Escape);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(savedColumn3(), 2);
}

TEST_F(FindTest, ADragClosesThePanelAndLeavesColumn3WhereTheLastMatchWas) {
    named(40, 2, "Zebedee");
    named(0, 0, "Source");
    start();
    key(Named(*window, "focusSink"), Qt::Key_Space);
    QTest::keyClicks(control<QLineEdit>("findText"), "zeb");
    enter();
    ASSERT_EQ(app().Settings.Column3Group, 40);

    // Any drag start: here a slot dragged onto another slot.
    dragTo(BoardSlot(*window, 1, 0), BoardSlot(*window, 2, 9));
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(state().Active, 0);
    // A drag ends the search without restoring column 3: group 40 stays in memory and on disk.
    EXPECT_EQ(app().Settings.Column3Group, 40);
    EXPECT_EQ(savedColumn3(), 40);
    // Column 1 slot 0 held Source from group 0; the drop put it in column 2 slot 9.
    EXPECT_EQ(BoardSlot(*window, 2, 9)->text(), "Source");
    // The space bar opens it again, with column 3 as it now is.
    Named(*window, "focusSink")->setFocus();
    key(Named(*window, "focusSink"), Qt::Key_Space);
    // Reopening records group 40 as the group column 3 now shows.
    EXPECT_EQ(state().SavedGroup, 40);
}

TEST_F(FindTest, NumberAddressChangesReportsTheCount) {
    // Ann's number and extra number 3 both reduce to the digits 123, as does Bob's "1 2 3"; Cy's
    // "1 23 4" is 1234. The two emails differ only in case.
    ContactRecord r = SampleContact("Ann", "(1) 2-3", "Ann@Example.org");
    r.ExtraNumber[3] = MakeField("123");
    put(1, 0, r);
    put(50, 0, SampleContact("Bob", "1 2 3", "ann@example.org"));
    put(50, 1, SampleContact("Cy", "1 23 4", ""));
    start();

    bool stayedOpen = false;
    QStringList reports;
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        // The script runs while the dialog is shown; a reference dynamic_cast throws if another
        // dialog type appears.
        auto& g = dynamic_cast<GlobalChangeDialog&>(d);
        EXPECT_EQ(g.windowTitle(), app().AppTitle);
        EXPECT_EQ(g.numberFrame->title(), " Change Phone Number ");
        EXPECT_EQ(g.emailFrame->title(), " Change Email Address");
        // The dialog becomes the active window once its showing is processed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(g.isActiveWindow());
        g.oldNumberBox->setFocus();
        // Letters are refused with the alert sound.
        QTest::keyClicks(g.oldNumberBox, "(1) 2-3x");
        // The trailing x was refused with the first alert, while the digits, brackets, space and
        // dash were kept.
        EXPECT_EQ(g.oldNumberBox->text(), "(1) 2-3");
        EXPECT_EQ(platform.sound.alerts, 1);
        // Return in the old number box moves focus on; in the new number box it starts nothing,
        // and Up goes back, selecting the old number once events are processed.
        QTest::keyClick(g.oldNumberBox, Qt::Key_Return);
        EXPECT_TRUE(g.newNumberBox->hasFocus());
        QTest::keyClicks(g.newNumberBox, "  555 0199");
        QTest::keyClick(g.newNumberBox, Qt::Key_Return); // starts nothing
        QTest::keyClick(g.newNumberBox, Qt::Key_Up);
        EXPECT_TRUE(g.oldNumberBox->hasFocus());
        QCoreApplication::processEvents();
        EXPECT_EQ(g.oldNumberBox->selectedText(), "(1) 2-3");
        EXPECT_TRUE(platform.dialogs.messages.empty());

        // The keyboard does not start the number change; any mouse button does.
        g.changeNumberButton->setFocus();
        // Space on the focused button does not start the change, as the empty message list shows.
        QTest::keyClick(g.changeNumberButton, Qt::Key_Space);
        QCoreApplication::processEvents();
        EXPECT_TRUE(platform.dialogs.messages.empty());
        // The right click starts it: three fields hold the digits 123 (Ann's number and extra
        // number, Bob's number), so the report is " 3 changes made." with an alert, taking the
        // count to 2.
        QTest::mouseClick(g.changeNumberButton, Qt::RightButton, {},
                          g.changeNumberButton->rect().center());
        QCoreApplication::processEvents();
        EXPECT_EQ(platform.sound.alerts, 2);

        // The spaces and capitals around the old address still match both Ann's and Bob's
        // addresses.
        QTest::keyClicks(g.oldEmailBox, " ANN@EXAMPLE.ORG ");
        QTest::keyClick(g.oldEmailBox, Qt::Key_Down);
        EXPECT_TRUE(g.newEmailBox->hasFocus());
        QTest::keyClicks(g.newEmailBox, " ann@new.example ");
        g.changeEmailButton->setFocus();
        // Unlike Space on the number button, Return on the focused email button does start the
        // change, giving the second report, " 2 changes made."
        QTest::keyClick(g.changeEmailButton, Qt::Key_Return);
        QCoreApplication::processEvents();

        // An address no contact has still yields a report, " 0 changes made.", and the dialog
        // stays open afterwards.
        g.oldEmailBox->setText("nobody@example.org");
        QTest::mouseClick(g.changeEmailButton, Qt::LeftButton, {},
                          g.changeEmailButton->rect().center());
        QCoreApplication::processEvents();
        stayedOpen = g.isVisible();
        for (const ShownMessage& m : platform.dialogs.messages) reports << m.text;
        return 0;
    });
    // The board's button opens the dialog with the right button too.
    click(Named<QPushButton>(*window, "globalChangeButton"), Qt::RightButton);
    EXPECT_TRUE(platform.dialogs.unanswered.isEmpty());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(reports, QStringList({" 3 changes made.", " 2 changes made.", " 0 changes made."}));
    for (const ShownMessage& m : platform.dialogs.messages) EXPECT_EQ(m.title, app().AppTitle);
    // One alert for the refused letter plus one with each of the three reports.
    EXPECT_EQ(platform.sound.alerts, 4);
    // The board shows the new number and address.
    QTest::mouseMove(BoardSlot(*window, 2, 0), mid(BoardSlot(*window, 2, 0)));
    // Hovering column 2 slot 0, Ann from group 1, shows the new number without the typed leading
    // spaces, and the new address.
    EXPECT_EQ(Named<QLabel>(*window, "detailsNumber")->text(), "555 0199");
    EXPECT_EQ(Named<QLabel>(*window, "detailsEmail")->text(), "ann@new.example");
    // Cy's digits 1234 did not match 123, so his number is untouched.
    EXPECT_EQ(FieldText(ReadContactOrExit(app().DataFolder, 50, 1).Number), "1 23 4");
}

TEST_F(FindTest, AnOldNumberWithNothingToDialIsRefusedWithTheAlertSound) {
    // Neither contact's number has a digit: "--" and empty.
    put(1, 0, SampleContact("Ann", "--", ""));
    put(1, 1, SampleContact("Bob", "", ""));
    // Group 1's file bytes are kept so the final check proves nothing was written.
    const QByteArray before = ReadBytes(GroupFilePath(app().DataFolder, 1));
    start();

    int alerts = -1;
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        auto& g = dynamic_cast<GlobalChangeDialog&>(d);
        QCoreApplication::processEvents();
        QTest::keyClicks(g.newNumberBox, "555 0199");
        const int first = platform.sound.alerts;
        // The empty and the punctuation-only old numbers both lack a digit; each click is refused
        // with one alert and no message, and the dialog stays open.
        for (const char* oldNumber : {"", " ( - ) "}) {
            g.oldNumberBox->setText(QString::fromLatin1(oldNumber));
            QTest::mouseClick(g.changeNumberButton, Qt::LeftButton, {},
                              g.changeNumberButton->rect().center());
            QCoreApplication::processEvents();
        }
        alerts = platform.sound.alerts - first;
        EXPECT_TRUE(g.isVisible());
        return 0;
    });
    click(Named<QPushButton>(*window, "globalChangeButton"), Qt::RightButton);
    EXPECT_TRUE(platform.dialogs.unanswered.isEmpty());
    EXPECT_EQ(alerts, 2);
    EXPECT_TRUE(platform.dialogs.messages.empty());
    // Nothing was written to group 1, and Ann's "--" did not count as a match.
    EXPECT_EQ(ReadBytes(GroupFilePath(app().DataFolder, 1)), before);
    EXPECT_EQ(FieldText(ReadContactOrExit(app().DataFolder, 1, 0).Number), "--");
}
