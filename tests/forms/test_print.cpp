// The contact editor's print button on the test printer: the orientation by
// the click, the text as it stands in the box, and what the user is told.
#include "BoardFixture.h"

#include "forms/editor/ContactEditor.h"
#include "rules/PrintNotes.h"

#include <QCheckBox>
#include <QPlainTextEdit>

using namespace tw;
using namespace tw::test;

namespace {

// Drives a ContactEditor's print button against platform.printer, which records each call as a
// string such as "begin portrait", a font line, "text x y line" or "end". SetUp stores Ann at
// group 1, row 4 with two lines of notes, hides the board and opens the editor over it. clickPrint
// clicks at a chosen x, so the split between the button's halves can be tested. The checks cover
// the recorded calls, the alert count, any message shown, where focus ends and whether the stored
// notes change.
class PrintTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        open();
        // A contact with notes (the notes of an empty slot are never shown).
        put(1, 4, SampleContact("Ann", "555 0101", ""));
        notes(1, 4, "Stored first line\r\nstored second line");
        window->hide();
        editor = std::make_unique<ContactEditor>(2, 4, window.get());
        editor->show();
        QTest::mouseMove(editor->helpFrame, QPoint(1, 1)); // priming move
    }
    // A click on the print button at x pixels from its left edge.
    void clickPrint(int x, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(editor->printButton, button, {}, QPoint(x, 5));
    }
    TestPrinter& printer() { return platform.printer; }

    std::unique_ptr<ContactEditor> editor;
};

} // namespace

TEST_F(PrintTest, TheHalfOfTheButtonClickedChoosesTheOrientation) {
    // 1280 twips wide at 96 DPI: the middle is 640 twips, between pixels 42
    // and 43.
    ASSERT_EQ(TwipsOf(editor->printButton).width(), 1280);
    // At 15 twips per pixel, x 42 is 630 twips, left of 640, and x 43 is 645, so the split falls
    // between them; a right click at x 10 also prints portrait.
    struct Case {
        int x;
        Qt::MouseButton button;
        const char* begin;
    } cases[] = {
        {1, Qt::LeftButton, "begin portrait"},   {42, Qt::LeftButton, "begin portrait"},
        {43, Qt::LeftButton, "begin landscape"}, {84, Qt::LeftButton, "begin landscape"},
        {10, Qt::RightButton, "begin portrait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        printer().calls.clear();
        clickPrint(c.x, c.button);
        // value(0) yields an empty string when nothing was printed, so the check fails instead of
        // reading past the list.
        EXPECT_EQ(printer().calls.value(0), c.begin);
        EXPECT_EQ(printer().calls.last(), "end");
    }
    // Exactly at the middle: landscape.
    printer().calls.clear();
    // Called directly with x 640, which no whole pixel reaches, to pin the exact middle to
    // landscape.
    editor->printNotes(Qt::LeftButton, 640, 100);
    EXPECT_EQ(printer().calls.value(0), "begin landscape");
    EXPECT_TRUE(platform.dialogs.messages.empty());
    EXPECT_EQ(platform.sound.alerts, 0);
}

TEST_F(PrintTest, PrintsTheNotesAsTheyStandInTheBoxInEitherFont) {
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        // The bold box is clicked only when it differs from the wanted state.
        if (editor->boldCheck->isChecked() != large)
            QTest::mouseClick(editor->boldCheck, Qt::LeftButton);
        editor->visibleNotesBox()->setPlainText("Changed, not saved\n\nlast line");
        printer().calls.clear();
        clickPrint(10);
        // The font call is the same in both passes; the blank middle line makes no text call, yet
        // the next line lands 560 below the first.
        EXPECT_EQ(printer().calls, QStringList({"begin portrait", "font MM Sans Serif 12",
                                                "text 1000 1000 Changed, not saved",
                                                "text 1000 1560 last line", "end"}));
        // After printing, focus moves to focusSink and the editor stays open.
        EXPECT_TRUE(editor->focusSink->hasFocus());
        EXPECT_TRUE(editor->isVisible());
    }
    // Printing uses the box's text but never stores it.
    EXPECT_EQ(notesOf(1, 4), "Stored first line\r\nstored second line");
}

TEST_F(PrintTest, EmptyNotesPrintNothing) {
    editor->visibleNotesBox()->clear();
    clickPrint(10);
    EXPECT_TRUE(printer().calls.isEmpty());
    EXPECT_EQ(platform.sound.alerts, 0);
    EXPECT_TRUE(editor->focusSink->hasFocus());
}

TEST_F(PrintTest, APressTakenOffTheButtonPrintsNothing) {
    QTest::mousePress(editor->printButton, Qt::LeftButton, {}, QPoint(10, 5));
    // Released 20 pixels left of the button, so the press does not count as a click.
    QTest::mouseRelease(editor->printButton, Qt::LeftButton, {}, QPoint(-20, 5));
    EXPECT_TRUE(printer().calls.isEmpty());
}

TEST_F(PrintTest, WithoutAPrinterOnlyTheAlertSounds) {
    // Without a printer only the alert sounds: nothing is printed and no message box is shown.
    printer().present = false;
    clickPrint(10);
    EXPECT_TRUE(printer().calls.isEmpty());
    EXPECT_EQ(platform.sound.alerts, 1);
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

TEST_F(PrintTest, APrinterThatFailsIsReportedAndNothingIsLost) {
    struct Case {
        const char* name;
        std::function<void(TestPrinter&)> fail;
    } cases[] = {
        {"at the start", [](TestPrinter& p) { p.failBegin = "The queue is stopped."; }},
        {"at a new page", [](TestPrinter& p) { p.failAtPage = 1; }},
        {"at the hand-over", [](TestPrinter& p) { p.failAtEnd = true; }},
    };
    QString notes;
    // Eighty lines are enough for printing to reach a new page, which the failAtPage case needs.
    for (int i = 0; i < 80; ++i) notes += QStringLiteral("line %1\n").arg(i);
    int alerts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TestPrinter per case clears the previous case's failure and calls.
        printer() = TestPrinter();
        c.fail(printer());
        platform.dialogs.messages.clear();
        editor->visibleNotesBox()->setPlainText(notes);
        clickPrint(10);
        // Alerts are never reset, so each case adds one to the running count.
        EXPECT_EQ(platform.sound.alerts, ++alerts);
        ASSERT_EQ(platform.dialogs.messages.size(), 1u);
        const ShownMessage& m = platform.dialogs.messages[0];
        EXPECT_EQ(m.title, app().AppTitle);
        // The message text is built from the reason the test printer recorded for its failure.
        EXPECT_EQ(m.text, PrintFailureText(printer().reason));
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
        EXPECT_TRUE(editor->isVisible());
        // The notes in the box survive the failure unchanged.
        EXPECT_EQ(editor->visibleNotesBox()->toPlainText(), notes);
    }
}
