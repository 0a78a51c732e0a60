// The contact editor: loading, every way of leaving (each saves), the keys,
// the caption timer, the large-font option, the additional entries with the
// entry dialog, and the editor's quick help.
#include "BoardFixture.h"
#include "TextInput.h"

#include "forms/FormKit.h"
#include "forms/editor/ContactEditor.h"
#include "forms/editor/EntryDialog.h"
#include "model/Cp1252.h"
#include "rules/EditorRules.h"
#include "rules/Exchange.h"
#include "storage/BoardLoad.h"
#include "storage/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tw;
using namespace tw::test;

namespace {

// SetUp opens the main window, and each test then calls edit for an editor on group 1, slot 4,
// whose files are put(1, 4) and record(1, 4) and whose board label is slot(2, 4).
class EditorTest : public BoardTest {
  protected:
    // The editor for slot 4 of column 2 (group 1), as a click would open it.
    std::unique_ptr<ContactEditor> edit() {
        window->hide(); // as while the editor is open
        // Board column 2 holds group 1: the column is the group index plus one.
        auto e = std::make_unique<ContactEditor>(2, 4, window.get());
        e->show();
        QTest::mouseMove(e->helpFrame, QPoint(1, 1)); // priming move
        return e;
    }
    void SetUp() override {
        BoardTest::SetUp();
        open();
    }
};

// Fills every box with text the save must treat differently: the name's spaces are trimmed, the
// number keeps them in the record, and colour option 3 stores Palette[3].
void Fill(ContactEditor& e) {
    e.nameBox->setText("  Zoe  ");
    e.numberBox->setText(" 555 0101 ");
    e.emailBox->setText("zoe@example.org");
    e.visibleNotesBox()->setPlainText("line one\nline two");
    e.ColorOption[3]->click();
}

} // namespace

TEST_F(EditorTest, LoadsTheRecordAndTheNotesFromTheFiles) {
    // The board still shows what it loaded before another copy of the
    // program stored this contact: the editor shows the files.
    ContactRecord r = SampleContact("Stored name", "stored", "stored@x", 0x0000FFFF);
    // This stored extra colour is shown as white by entryColor below.
    r.ExtraName[5] = MakeField("Odd colour");
    r.ExtraColor[5] = 0x00123456;
    put(1, 4, r);
    notes(1, 4, "first\r\nsecond");
    auto e = edit();
    EXPECT_EQ(e->nameBox->text(), "Stored name");
    EXPECT_EQ(e->numberBox->text(), "stored");
    EXPECT_EQ(e->emailBox->text(), "stored@x");
    EXPECT_EQ(e->colorButtons->checkedId(), 10);
    // The notes file's CRLF line ends arrive in the box as single LFs.
    EXPECT_EQ(e->visibleNotesBox()->toPlainText(), "first\nsecond");
    // Entry 2's "Office" and its colour come from SampleContact, not from this test.
    EXPECT_EQ(e->entryLabels[2]->text(), "Office");
    EXPECT_EQ(e->entryColor(2), 0x0000FF00);
    EXPECT_EQ(e->entryLabels[5]->text(), "Odd colour");
    EXPECT_EQ(e->entryColor(5), kWhite);
    EXPECT_EQ(e->pos(), window->pos());
    // 96 DPI: slots shift by k * 15 - 60 twips.
    EXPECT_EQ(TwipsOf(e->entryLabels[0]).top(), 900 - 60);
    // Slot 24 stands at 900 + 6048 + 15 = 6963 twips.
    EXPECT_EQ(TwipsOf(e->entryLabels[24]).top(), 900 + 252 * 24 + 15);
    EXPECT_EQ(TwipsOf(e->printButton).width(), 1280);
}

// Opening an empty slot writes an empty notes file at once; leaving with nothing typed stores a
// blank record named "Untitled" and puts an empty tag on the board.
TEST_F(EditorTest, OpeningAnEmptySlotCreatesAnEmptyNotesFileAndLeavingMakesUntitled) {
    auto e = edit();
    EXPECT_TRUE(hasNotes(1, 4));
    EXPECT_EQ(notesOf(1, 4), "");
    EXPECT_EQ(e->colorButtons->checkedId(), 0);
    QTest::keyClick(e->nameBox, Qt::Key_Escape);
    ContactRecord expect = BlankContact();
    expect.Name = MakeField("Untitled");
    EXPECT_EQ(record(1, 4), expect.toBytes());
    EXPECT_EQ(board().slot(2, 4).caption, "Untitled");
    EXPECT_EQ(board().slot(2, 4).tag, MakeTag("", ""));
    EXPECT_FALSE(e->isVisible());
}

// Each way out of the editor, from buttons and keys to a click on the trash or a display label and
// a shutdown call, must save the same record and notes, update the board and hide the editor.
TEST_F(EditorTest, EveryWayOfLeavingSaves) {
    struct Exit {
        const char* name;
        std::function<void(ContactEditor&)> leave;
    } exits[] = {
        {"Save and Exit",
         [](ContactEditor& e) { QTest::mouseClick(e.saveAndCloseButton, Qt::LeftButton); }},
        {"Esc", [](ContactEditor& e) { QTest::keyClick(e.visibleNotesBox(), Qt::Key_Escape); }},
        {"Enter in email", [](ContactEditor& e) { QTest::keyClick(e.emailBox, Qt::Key_Return); }},
        {"close box", [](ContactEditor& e) { e.close(); }},
        {"trash", [](ContactEditor& e) { QTest::mouseClick(e.trash, Qt::LeftButton); }},
        {"trash label", [](ContactEditor& e) { QTest::mouseClick(e.trashLabel, Qt::LeftButton); }},
        {"number display",
         [](ContactEditor& e) { QTest::mouseClick(e.ShowLabel[0], Qt::LeftButton); }},
        {"display box",
         [](ContactEditor& e) { QTest::mouseClick(e.entriesFrame, Qt::LeftButton); }},
        {"shutdown", [](ContactEditor& e) { e.closeEditor(); }},
    };
    // The expected record keeps SampleContact's other fields; only the colour, name, number and
    // email change.
    ContactRecord expect = SampleContact("x", "y", "z");
    expect.Color = Palette[3];
    expect.Name = MakeField("Zoe");
    // The number is stored with its spaces; only the board's tag, checked below, trims them.
    expect.Number = MakeField(" 555 0101 ");
    expect.Email = MakeField("zoe@example.org");
    for (const Exit& x : exits) {
        SCOPED_TRACE(x.name);
        // Every pass starts from the same stored contact and a 500-byte notes file, so each exit
        // is judged on its own save.
        put(1, 4, SampleContact("x", "y", "z"));
        WriteBytes(data("Group1.4"), QByteArray(500, 'n'));
        auto e = edit();
        Fill(*e);
        x.leave(*e);
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(record(1, 4), expect.toBytes());
        // The box's LF is written as CRLF, and the shorter text replaces the 500 bytes whole.
        EXPECT_EQ(notesOf(1, 4), "line one\r\nline two");
        // No temporary .new file may be left beside the notes.
        EXPECT_FALSE(FileExists(data("Group1.4.new")));
        const SlotLabel& s = board().slot(2, 4);
        EXPECT_EQ(s.caption, "Zoe");
        EXPECT_EQ(s.backColor, Palette[3]);
        EXPECT_EQ(s.tag, MakeTag("555 0101", "zoe@example.org"));
        EXPECT_EQ(BoardSlot(*window, 2, 4)->text(), "Zoe");
        // After the save the box shows the trimmed name.
        EXPECT_EQ(e->nameBox->text(), "Zoe");
    }
}

// Opened from the board, the editor runs as a dialog driven by a script; unloadEditor is set while
// the editor is open, and calling it, as the clock timer would, saves the notes and closes the
// editor, after which it is cleared.
TEST_F(EditorTest, TheClockTimerClosesAnEditorOpenedFromTheBoard) {
    put(1, 4, SampleContact("Ann", "1", ""));
    LoadBoardOrExit();
    // Each dialog shown takes the next script in the list.
    platform.dialogs.scripts.push_back([&](QDialog& form) {
        auto& e = static_cast<ContactEditor&>(form);
        e.visibleNotesBox()->setPlainText("saved on the way out");
        EXPECT_TRUE(window->unloadEditor);
        window->unloadEditor();
        return 0;
    });
    window->openEditor(2, 4);
    EXPECT_EQ(notesOf(1, 4), "saved on the way out");
    EXPECT_FALSE(window->unloadEditor);
}

// Save and Continue writes and keeps the editor open; a later, shorter save leaves nothing of the
// 500 a's behind.
TEST_F(EditorTest, SaveAndContinueStaysAndTheNotesFileHoldsOnlyTheLastText) {
    auto e = edit();
    e->nameBox->setText("Ann");
    e->visibleNotesBox()->setPlainText(QString(500, 'a'));
    QTest::mouseClick(e->saveAndContinueButton, Qt::LeftButton);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(notesOf(1, 4), QByteArray(500, 'a'));
    e->visibleNotesBox()->setPlainText("short");
    QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
    EXPECT_EQ(notesOf(1, 4), "short");
}

// The typed "1a(2)-3 #*,x9" loses the a and the x, with one alert each, and keeps digits,
// brackets, dash, space, hash, star and comma.
TEST_F(EditorTest, NumberBoxTakesOnlyNumberCharactersAndSoundsTheAlert) {
    auto e = edit();
    e->numberBox->setFocus();
    QTest::keyClicks(e->numberBox, "1a(2)-3 #*,x9");
    EXPECT_EQ(e->numberBox->text(), "1(2)-3 #*,9");
    EXPECT_EQ(platform.sound.alerts, 2);
    // Editing keys such as Backspace pass without an alert.
    QTest::keyClick(e->numberBox, Qt::Key_Backspace);
    EXPECT_EQ(e->numberBox->text(), "1(2)-3 #*,");
    EXPECT_EQ(platform.sound.alerts, 2);
    // The name and email boxes take anything.
    QTest::keyClicks(e->nameBox, "abc");
    EXPECT_EQ(e->nameBox->text(), "abc");
    EXPECT_EQ(platform.sound.alerts, 2);
}

// Enter and Down move to the next box, and Up moves to the one before.
TEST_F(EditorTest, EnterAndArrowsMoveBetweenTheBoxesAndFocusSelectsTheText) {
    put(1, 4, SampleContact("Ann", "555", "", kWhite));
    auto e = edit();
    e->activateWindow();
    e->nameBox->setFocus();
    struct Step {
        QLineEdit* from;
        Qt::Key key;
        QLineEdit* to;
    } steps[] = {
        {e->nameBox, Qt::Key_Return, e->numberBox}, {e->numberBox, Qt::Key_Up, e->nameBox},
        {e->nameBox, Qt::Key_Down, e->numberBox},   {e->numberBox, Qt::Key_Return, e->emailBox},
        {e->emailBox, Qt::Key_Up, e->numberBox},    {e->numberBox, Qt::Key_Down, e->emailBox},
    };
    for (const Step& s : steps) {
        QTest::keyClick(s.from, s.key);
        EXPECT_TRUE(s.to->hasFocus()) << s.to->objectName().toStdString();
    }
    // Moving into the number box by key selects its whole text once events are processed.
    QTest::keyClick(e->emailBox, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(e->numberBox->selectedText(), "555");
    EXPECT_TRUE(e->isVisible());

    // A colour click sends the focus to the first box still to fill.
    e->ColorOption[5]->click();
    EXPECT_TRUE(e->emailBox->hasFocus());
    e->numberBox->clear();
    e->ColorOption[6]->click();
    EXPECT_TRUE(e->numberBox->hasFocus());
}

// The title and the button state are refreshed every 200 ms; the test calls the refresh directly
// instead of waiting.
TEST_F(EditorTest, TimerKeepsTheCaptionAndTheButtons) {
    auto e = edit();
    EXPECT_EQ(e->titleTimer.interval(), 200);
    EXPECT_TRUE(e->titleTimer.isActive());
    e->refreshTitleAndButtons();
    EXPECT_EQ(e->windowTitle(), "Contact");
    EXPECT_FALSE(e->dialMainButton->isEnabled());
    e->nameBox->setText("Ann");
    // A number of a single space is enough to enable Dial, while the empty email keeps Email
    // disabled.
    e->numberBox->setText(" ");
    e->refreshTitleAndButtons();
    EXPECT_EQ(e->windowTitle(), "Contact - Ann");
    EXPECT_TRUE(e->dialMainButton->isEnabled());
    EXPECT_FALSE(e->emailMainButton->isEnabled());
}

// The large font swaps to the second notes box, carrying its text across, and writes
// LargeNotesFont to Dial.ini at once, so the next editor opens with it.
TEST_F(EditorTest, LargeFontOptionKeepsTheTextAndIsSavedInTheSettings) {
    auto e = edit();
    e->visibleNotesBox()->setPlainText("keep me");
    // The click lands 5 pixels from the left at mid-height, on the box rather than past its text.
    QTest::mouseClick(e->boldCheck, Qt::LeftButton, {}, QPoint(5, e->boldCheck->height() / 2));
    EXPECT_TRUE(e->boldCheck->isChecked());
    EXPECT_EQ(e->visibleNotesBox(), e->notesBox[1]);
    EXPECT_TRUE(e->notesBox[1]->isVisible());
    EXPECT_FALSE(e->notesBox[0]->isVisible());
    EXPECT_EQ(e->visibleNotesBox()->toPlainText(), "keep me");
    EXPECT_EQ(SettingsRecord::fromBytes(ReadBytes(data("Dial.ini"))).LargeNotesFont, 1);
    // The second editor reads the setting back, and the notes match because closing saved them.
    e->close();
    auto again = edit();
    EXPECT_TRUE(again->boldCheck->isChecked());
    EXPECT_EQ(again->visibleNotesBox()->toPlainText(), "keep me");
}

// Hovering an extra entry marks it with its saved colour and shows its number and email below.
// Dial and Email buttons appear at the entry's right edge, with Email outermost when both exist,
// and the first entry gets its colour back when the mouse moves on.
TEST_F(EditorTest, HoverOverAnAdditionalSlotShowsItsNumberEmailAndButtons) {
    ContactRecord r = SampleContact("Ann", "1", "");
    r.ExtraName[7] = MakeField("Both");
    r.ExtraNumber[7] = MakeField("555 7");
    r.ExtraEmail[7] = MakeField("both@x");
    put(1, 4, r);
    auto e = edit();
    QLabel* office = e->entryLabels[2];
    QTest::mouseMove(office, mid(office));
    EXPECT_EQ(board().HoverMark.Kind, HoverKind::EditorEntry);
    EXPECT_EQ(board().HoverMark.SavedColor, 0x0000FF00);
    EXPECT_EQ(e->ShowLabel[0]->text(), "555 0102");
    EXPECT_EQ(e->ShowLabel[1]->text(), "");
    EXPECT_TRUE(e->dialButton->isVisible());
    EXPECT_FALSE(e->emailButton->isVisible());
    const QRect slot = TwipsOf(office);
    // The button's 612 twips end at the slot's right edge, since right() + 1 is one past it.
    EXPECT_EQ(TwipsOf(e->dialButton), QRect(slot.right() + 1 - 612, slot.top(), 612, 240));

    QTest::mouseMove(e->entryLabels[7], mid(e->entryLabels[7]));
    EXPECT_EQ(e->entryColor(2), 0x0000FF00);
    EXPECT_EQ(office->palette().color(QPalette::Window), QColor(0, 0xFF, 0));
    EXPECT_EQ(TwipsOf(e->emailButton).left(), slot.right() + 1 - 612);
    EXPECT_EQ(TwipsOf(e->dialButton).left(), slot.right() + 1 - 2 * 612);
    EXPECT_EQ(e->ShowLabel[1]->text(), "both@x");
}

// Each click on an entry opens the entry dialog, which is driven by the next script.
TEST_F(EditorTest, EntryDialogStoresOnOkAndNothingOnEsc) {
    auto e = edit();
    // Esc: the empty slot stays empty.
    platform.dialogs.scripts.push_back([](QDialog& d) {
        auto& x = static_cast<EntryDialog&>(d);
        QTest::keyClicks(x.nameBox, "Nobody");
        // Esc leaves the slot blank even after typing.
        QTest::keyClick(x.nameBox, Qt::Key_Escape);
        return 0;
    });
    QTest::mouseClick(e->entryLabels[10], Qt::LeftButton);
    EXPECT_EQ(e->entryLabels[10]->text(), "");
    EXPECT_TRUE(FieldText(e->record().ExtraName[10]).isEmpty());

    // OK with all boxes empty gives "Untitled" in the preselected white.
    platform.dialogs.scripts.push_back([](QDialog& d) {
        // OK with every box empty stores "Untitled" in white.
        QTest::mouseClick(static_cast<EntryDialog&>(d).okButton, Qt::LeftButton);
        return 0;
    });
    QTest::mouseClick(e->entryLabels[11], Qt::LeftButton);
    EXPECT_EQ(e->entryLabels[11]->text(), "Untitled");
    EXPECT_EQ(FieldText(e->record().ExtraName[11]), "Untitled");
    EXPECT_EQ(e->record().ExtraColor[11], kWhite);

    // Typed through the boxes with Enter, a colour picked, Enter in the email
    // box stores; the number box filters its keys.
    int entryIndex = -1;
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        auto& x = static_cast<EntryDialog&>(d);
        entryIndex = x.entryIndex();
        EXPECT_EQ(x.windowTitle(), app().AppTitle);
        x.nameBox->setFocus();
        QTest::keyClicks(x.nameBox, " Desk ");
        QTest::keyClick(x.nameBox, Qt::Key_Return);
        // The x is refused with one alert, leaving 555.
        QTest::keyClicks(x.numberBox, "55x5");
        QTest::keyClick(x.numberBox, Qt::Key_Return);
        QTest::keyClicks(x.emailBox, "desk@x");
        x.ColorOption[9]->click();
        // Enter in the email box stores the entry, with the picked colour, and closes the dialog.
        QTest::keyClick(x.emailBox, Qt::Key_Return);
        return 0;
    });
    QTest::mouseClick(e->entryLabels[12], Qt::LeftButton);
    EXPECT_EQ(entryIndex, 12);
    EXPECT_EQ(platform.sound.alerts, 1);
    // The entry's name keeps its spaces, unlike the contact's own name.
    EXPECT_EQ(e->entryLabels[12]->text(), " Desk ");
    const ContactRecord& r = e->record();
    EXPECT_EQ(r.ExtraName[12], MakeField(" Desk "));
    EXPECT_EQ(r.ExtraNumber[12], MakeField("555"));
    EXPECT_EQ(r.ExtraEmail[12], MakeField("desk@x"));
    EXPECT_EQ(r.ExtraColor[12], Palette[9]);
    EXPECT_EQ(e->entryColor(12), Palette[9]);

    // Reaches the disk with the contact.
    QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
    // The entries reach the stored record with the contact's save; slot 10, left by Esc, is still
    // blank.
    const ContactRecord stored = ContactRecord::fromBytes(record(1, 4), BlankContact());
    EXPECT_EQ(stored.ExtraName[12], MakeField(" Desk "));
    EXPECT_EQ(stored.ExtraColor[12], Palette[9]);
    EXPECT_EQ(stored.ExtraName[10], BlankField());
}

// The entry dialog's right edge lines up with the editor's and its top with the clicked entry;
// when that would put its bottom below the main window's, it is raised until the bottoms meet.
TEST_F(EditorTest, EntryDialogStandsLevelWithItsSlotAndNeverBelowTheBoard) {
    window->move(100, 50);
    auto e = edit();
    QPoint at[2];
    for (int k = 0; k < 2; ++k) {
        platform.dialogs.scripts.push_back([&at, k](QDialog& d) {
            at[k] = d.pos();
            return 0;
        });
    }
    QTest::mouseClick(e->entryLabels[0], Qt::LeftButton);
    QTest::mouseClick(e->entryLabels[24], Qt::LeftButton);
    const QRect editor = e->frameGeometry();
    // left + width is one past the last column, so right minus the dialog's width gives its left.
    const int right = editor.left() + editor.width();
    EXPECT_EQ(at[0].x(), right - PxX(EntryDialog::kWidth));
    EXPECT_EQ(at[0].y(), editor.top() + PxY(TwipsOf(e->entryLabels[0]).top()));
    // Slot 24 would put the dialog's bottom below the board's: pulled up.
    const QRect main = window->frameGeometry();
    // Slot 24's top would push the dialog below the board, so it is pulled up to end where the
    // main window ends.
    EXPECT_EQ(at[1].y(), main.top() + main.height() - PxY(EntryDialog::kHeight));
}

// Dragging an extra entry onto a filled one does nothing, onto an empty one moves its name, number
// and colour, and onto the trash clears it; none of these closes the editor.
TEST_F(EditorTest, SlotsMoveOntoEmptySlotsAndGoToTheTrash) {
    ContactRecord r = SampleContact("Ann", "1", "");
    r.ExtraName[3] = MakeField("Three");
    r.ExtraNumber[3] = MakeField("333");
    r.ExtraColor[3] = Palette[6];
    put(1, 4, r);
    auto e = edit();
    // Moves 50 twips' worth of pixels with the button down to start a drag, then releases over the
    // target's centre.
    auto drag = [&](QWidget* from, QWidget* to) {
        const QPoint start = mid(from);
        QTest::mouseMove(from, start);
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, start + QPoint(0, PxReaching(50, tpp())));
        ASSERT_TRUE(e->drag()->active());
        // The target's centre is mapped into the editor, since the drag's moves and release are
        // sent to the editor itself.
        const QPoint there = to->mapTo(e.get(), mid(to));
        QTest::mouseMove(e.get(), there);
        QTest::mouseRelease(e.get(), Qt::LeftButton, {}, there);
    };
    drag(e->entryLabels[3], e->entryLabels[2]); // filled: nothing
    EXPECT_EQ(e->entryLabels[3]->text(), "Three");
    EXPECT_EQ(e->entryLabels[2]->text(), "Office");

    drag(e->entryLabels[3], e->entryLabels[10]);
    EXPECT_EQ(e->entryLabels[10]->text(), "Three");
    EXPECT_EQ(e->entryColor(10), Palette[6]);
    EXPECT_EQ(e->entryLabels[3]->text(), "");
    EXPECT_EQ(e->entryColor(3), kWhite);
    EXPECT_TRUE(e->isVisible()); // no click followed

    drag(e->entryLabels[2], e->trash);
    EXPECT_EQ(e->entryLabels[2]->text(), "");
    // A drop on the trash does not act as the click on it that saves and closes.
    EXPECT_TRUE(e->isVisible());

    QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
    ContactRecord expect = r;
    expect.Name = MakeField("Ann");
    expect.Number = MakeField("1");
    expect.Color = 0x00C0C0FF;
    // The expected extras are built with the same move and clear helpers that the drags must
    // match.
    MoveExtra(expect, 3, 10);
    ClearExtra(expect, 2);
    const ContactRecord stored = ContactRecord::fromBytes(record(1, 4), BlankContact());
    EXPECT_EQ(stored.ExtraName, expect.ExtraName);
    EXPECT_EQ(stored.ExtraNumber, expect.ExtraNumber);
    EXPECT_EQ(stored.ExtraColor, expect.ExtraColor);
    EXPECT_EQ(stored.ExtraEmail, expect.ExtraEmail);
}

// Hovering each control sets the help title in helpLabels[0]; Save and Continue shows an empty
// title.
TEST_F(EditorTest, QuickHelpFollowsTheMouse) {
    auto e = edit();
    struct Step {
        QWidget* over;
        const char* title;
    } steps[] = {
        {e->helpLabels[1], "Quick Help"},
        {e->nameLabel, "Contact Name"},
        {e->numberBox, "Phone Number"},
        {e->emailLabel, "Email Address"},
        {e->ColorOption[14], "Highlight Color"},
        {e->visibleNotesBox()->viewport(), "Freehand Notes"},
        {e->dialMainButton, "Dial Button"},
        {e->saveAndCloseButton, "Exit Button"},
        {e->saveAndContinueButton, ""},
        {e->printButton, "Print the Notes"},
        {e->entryLabels[1], "Additional Contacts"},
        {e->ShowLabel[1], "Additional Numbers"},
        {e->trashLabel, "Trash Area"},
    };
    for (const Step& s : steps) {
        QTest::mouseMove(s.over, mid(s.over));
        EXPECT_EQ(e->helpLabels[0]->text(), s.title) << s.over->objectName().toStdString();
    }
    EXPECT_EQ(e->helpLabels[1]->text(),
              "Drop additional numbers here to delete.\r\n\r\nYou can also click here to save "
              "and exit.");
    // A move to the trash's corner must leave the title as it is.
    e->helpLabels[0]->setText("untouched");
    QTest::mouseMove(e->trash, QPoint(3, 3));
    EXPECT_EQ(e->helpLabels[0]->text(), "untouched");
}

TEST_F(EditorTest, StoredTextLongerThanItsBoxIsKeptWholeThroughTheEditorAndTheEntryDialog) {
    // Stored by the earlier program or by the global change: 60 characters in
    // boxes that take 40 (name) and 25 (number) from the keyboard.
    const QString name = QString(60, 'N');
    // Sixty characters, well over the number box's 25.
    const QString number = QStringLiteral("0123456789").repeated(6);
    ContactRecord r = SampleContact("Ann", "1", "", kWhite);
    r.Name = MakeField(name);
    r.Number = MakeField(number);
    r.ExtraName[6] = MakeField(name);
    r.ExtraNumber[6] = MakeField(number);
    put(1, 4, r);
    auto e = edit();
    EXPECT_EQ(e->nameBox->text(), name);
    EXPECT_EQ(e->numberBox->text(), number);

    platform.dialogs.scripts.push_back([&](QDialog& d) {
        auto& x = static_cast<EntryDialog&>(d);
        EXPECT_EQ(x.nameBox->text(), name);
        EXPECT_EQ(x.numberBox->text(), number);
        // OK must keep the long texts whole rather than cut them to the box limits.
        QTest::mouseClick(x.okButton, Qt::LeftButton);
        return 0;
    });
    QTest::mouseClick(e->entryLabels[6], Qt::LeftButton);
    EXPECT_EQ(e->entryLabels[6]->text(), name);
    QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);

    const ContactRecord stored = ContactRecord::fromBytes(record(1, 4), BlankContact());
    EXPECT_EQ(FieldText(stored.Name), name);
    EXPECT_EQ(FieldText(stored.Number), number);
    EXPECT_EQ(FieldText(stored.ExtraName[6]), name);
    EXPECT_EQ(FieldText(stored.ExtraNumber[6]), number);
    EXPECT_EQ(board().slot(2, 4).caption, name);
}

// Each box takes typing and pasting up to its limit without an alert; a longer stored text can
// only shrink, and once below the limit it grows back to the limit only.
TEST_F(EditorTest, TypingAndPastingStopAtTheLimitAndAnOverlongTextCanOnlyShrink) {
    auto e = edit();
    const struct {
        QLineEdit* box;
        int limit;
        char key;
    } boxes[] = {{e->nameBox, 40, 'a'}, {e->numberBox, 25, '5'}, {e->emailBox, 60, 'x'}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box->objectName().toStdString());
        b.box->setFocus();
        // Two under the limit, then five keys: only two are taken, so the name reaches 38 + 2 =
        // 40.
        b.box->setText(QString(b.limit - 2, b.key));
        QTest::keyClicks(b.box, QString(5, b.key));
        EXPECT_EQ(b.box->text(), QString(b.limit, b.key));
        b.box->setSelection(0, 4);
        // Nine ones pasted over the first four: only four fit, so the length stays at the limit.
        Paste(b.box, QString(9, '1'));
        EXPECT_EQ(b.box->text(), QString(4, '1') + QString(b.limit - 4, b.key));
    }
    EXPECT_EQ(platform.sound.alerts, 0);

    const QString stored = QStringLiteral("0123456789").repeated(6);
    QLineEdit* n = e->numberBox;
    // A stored 60-character number, 35 over the limit of 25.
    n->setText(stored);
    // A key and a paste both add nothing to an overlong text.
    QTest::keyClick(n, Qt::Key_7);
    Paste(n, "88");
    EXPECT_EQ(n->text(), stored);
    // Backspace at the end and Delete at the start each remove one character, leaving 58: still
    // over the limit, but shorter.
    QTest::keyClick(n, Qt::Key_Backspace);
    QTest::keyClick(n, Qt::Key_Home);
    QTest::keyClick(n, Qt::Key_Delete);
    EXPECT_EQ(n->text(), stored.mid(1, 58));
    // Typed over a selection: shorter than before, so taken although longer
    // than the limit.
    n->setSelection(0, 3);
    // Three characters become one, taking the text from 58 to 56.
    QTest::keyClick(n, Qt::Key_9);
    EXPECT_EQ(n->text(), "9" + stored.mid(4, 55));
    // Undo goes back to a text the box held.
    QTest::keyClick(n, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(n->text(), stored.mid(1, 58));
    // Shortened below the limit, it grows back to the limit only.
    n->setSelection(20, 38);
    // setSelection takes a start and a length, so 38 from 20 selects everything after the first
    // 20, and deleting it leaves 20 characters.
    QTest::keyClick(n, Qt::Key_Delete);
    n->end(false);
    // From 20 characters the paste fills only up to 25, taking "12345".
    Paste(n, "123456789");
    EXPECT_EQ(n->text(), stored.mid(1, 20) + "12345");
    EXPECT_EQ(platform.sound.alerts, 0);
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

// Name, email and notes refuse characters that code page 1252 cannot hold, such as 中 and 😀: a
// refused key sounds an alert, a commit, paste or drop leaves them out, with one message per paste
// or drop, and nothing stored turns into a question mark.
TEST_F(EditorTest, CharactersTheFilesCannotHoldAreRefusedWhenTypedAndLeftOutWhenPasted) {
    auto e = edit();
    QWidget* boxes[] = {e->nameBox, e->emailBox, e->visibleNotesBox()};
    int alerts = 0;
    size_t messages = 0;
    for (QWidget* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        const struct {
            QString key;
            bool taken;
        } keys[] = {{"é", true}, {"中", false}, {"😀", false}};
        for (const auto& k : keys) {
            TypeKey(box, k.key);
            alerts += k.taken ? 0 : 1;
            EXPECT_EQ(platform.sound.alerts, alerts) << k.key.toStdString();
        }
        EXPECT_EQ(TextOf(box), "é");
        // An input method's commit: the characters the files hold go in.
        Commit(box, "n中");
        // The commit "n中" inserts the n, drops 中 and sounds one alert.
        EXPECT_EQ(platform.sound.alerts, ++alerts);
        EXPECT_EQ(TextOf(box), "én");

        Paste(box, "Ann 中 Lee");
        // The pasted 中 is left out, with both spaces around it kept, and one message is shown.
        EXPECT_EQ(TextOf(box), "énAnn  Lee");
        EXPECT_EQ(platform.dialogs.messages.size(), ++messages);
        Drop(box, "😀 Zoë");
        EXPECT_EQ(TextOf(box), "énAnn  Lee Zoë");
        EXPECT_EQ(platform.dialogs.messages.size(), ++messages);
        // The em dash is in code page 1252, so this paste shows no message.
        Paste(box, "—ok");
        EXPECT_EQ(platform.dialogs.messages.size(), messages);
        EXPECT_EQ(platform.sound.alerts, alerts);
    }
    // The number box's own filter refuses the key: one alert, not two.
    e->numberBox->setFocus();
    TypeKey(e->numberBox, "中");
    EXPECT_EQ(platform.sound.alerts, ++alerts);
    // Pasted into the number box, 中 is left out too, with the message.
    Paste(e->numberBox, "555 中 01");
    EXPECT_EQ(e->numberBox->text(), "555  01");
    EXPECT_EQ(platform.dialogs.messages.size(), ++messages);
    // Every message shown is the same information box.
    for (const ShownMessage& m : platform.dialogs.messages) {
        EXPECT_EQ(m.text, kCharactersLeftOut);
        EXPECT_EQ(m.title, app().AppTitle);
        EXPECT_EQ(m.icon, MessageIcon::Information);
    }

    // Nothing reaches the files as "?".
    QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
    const ContactRecord stored = ContactRecord::fromBytes(record(1, 4), BlankContact());
    EXPECT_EQ(FieldText(stored.Name), "énAnn  Lee Zoë—ok");
    EXPECT_EQ(FieldText(stored.Email), "énAnn  Lee Zoë—ok");
    EXPECT_EQ(FieldText(stored.Number), "555  01");
    // The notes file holds the text encoded in code page 1252.
    EXPECT_EQ(notesOf(1, 4), EncodeCp1252("énAnn  Lee Zoë—ok"));
}

// A save that fails keeps the editor open with its text, shows a message naming the file and the
// system's error, and changes neither the record nor the notes; the same click succeeds once the
// disk has room.
TEST_F(EditorTest, AFailedSaveKeepsTheEditorAndItsTextUntilASaveSucceeds) {
    put(1, 4, SampleContact("Ann", "555", ""));
    notes(1, 4, "old notes");
    auto e = edit();
    // 5000 characters of notes are far past the 100-byte limit below.
    e->visibleNotesBox()->setPlainText(QString(5000, 'x') + "\ntyped with care");
    {
        // The disk fills up: the save fails at its first write.
        const FileSizeLimit diskFull(100);
        // Save and Exit and Esc both fail while the limit holds.
        QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
        QTest::keyClick(e->visibleNotesBox(), Qt::Key_Escape);
    }
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(e->visibleNotesBox()->toPlainText().endsWith("typed with care"));
    // Two messages, one for each failed attempt.
    ASSERT_EQ(platform.dialogs.messages.size(), 2u);
    const ShownMessage& m = platform.dialogs.messages[0];
    EXPECT_TRUE(m.text.contains(data("Group1.4"))) << m.text.toStdString();
    // strerror(EFBIG) is the system's own text for a file over its size limit.
    EXPECT_TRUE(m.text.contains(QString::fromLocal8Bit(strerror(EFBIG))));
    EXPECT_FALSE(m.text.contains("Windows"));
    EXPECT_EQ(m.title, app().AppTitle);
    // At least two alerts, as many as the failed attempts.
    EXPECT_GE(platform.sound.alerts, 2);
    // Record and notes are both as they were.
    EXPECT_EQ(notesOf(1, 4), "old notes");
    EXPECT_EQ(FieldText(ContactRecord::fromBytes(record(1, 4), BlankContact()).Name), "Ann");

    // With room again, the same click saves both and closes.
    QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
    EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(notesOf(1, 4).endsWith("typed with care"));
}

// An import into the slot the editor has open must survive the editor's save when nothing was
// typed: the save keeps the imported record and notes.
TEST_F(EditorTest, AnImportIntoTheOpenEmptySlotIsNeverOverwrittenByAnEditorWithNothingTyped) {
    notes(1, 4, "notes of a contact long gone");
    auto e = edit();
    EXPECT_EQ(e->visibleNotesBox()->toPlainText(), ""); // an empty slot has no notes
    WriteBytes(path("card.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Imported\r\nTEL:555 0303\r\n"
                                 "X-TARNWICK-GROUP:2\r\nX-TARNWICK-SLOT:5\r\nNOTE:from the card"
                                 "\r\nEND:VCARD\r\n");
    // The card's group 2 and slot 5 are counted from one, so the import lands in the files of
    // group 1, slot 4, the slot the editor has open.
    ASSERT_EQ(ImportVCards(data(""), path("card.vcf"), 1).done, 1);
    ASSERT_EQ(FieldText(ContactRecord::fromBytes(record(1, 4), BlankContact()).Name), "Imported");

    QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
    EXPECT_FALSE(e->isVisible());
    const ContactRecord r = ContactRecord::fromBytes(record(1, 4), BlankContact());
    EXPECT_EQ(FieldText(r.Name), "Imported");
    EXPECT_EQ(FieldText(r.Number), "555 0303");
    EXPECT_EQ(notesOf(1, 4), "from the card");
    EXPECT_EQ(board().slot(2, 4).caption, "Imported");
    // No conflict message: an editor with nothing typed yields to the import.
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

// Saving merges with what another copy stored meanwhile: a field changed on one side only is taken
// from that side. When the same field changed on both sides, the editor's version stays in the
// slot, and the other version goes whole to the first empty slot from group 1 onwards, with a
// message naming it.
TEST_F(EditorTest, ASaveKeepsWhatWasSavedMeanwhileAndAFieldChangedOnBothSidesAsASecondContact) {
    const ContactRecord ann = SampleContact("Ann", "555 0101", "ann@example.org");
    struct Case {
        const char* what;
        // What the user does in the editor, and what another copy of the
        // program saves to the slot meanwhile.
        std::function<void(ContactEditor&)> type;
        std::function<void(ContactRecord&, QByteArray&)> elsewhere;
        // Slots 0 to 29 of group 1 filled except slot 4 and these.
        std::vector<int> emptySlots;
        // The slot afterwards; where the other version went (group, slot).
        QString name, number, email;
        QByteArray notes;
        int copyGroup, copySlot;
    } cases[] = {
        {"different fields",
         [](ContactEditor& e) { e.numberBox->setText("555 0199"); },
         [](ContactRecord& r, QByteArray& n) {
             r.Email = MakeField("ann@elsewhere.org");
             n = "their notes";
         },
         {0},
         "Ann",
         "555 0199",
         "ann@elsewhere.org",
         "their notes",
         -1,
         -1},
        {"the notes on both sides",
         [](ContactEditor& e) { e.visibleNotesBox()->setPlainText("my notes"); },
         [](ContactRecord& r, QByteArray& n) {
             r.Number = MakeField("555 0999");
             n = "their notes";
         },
         {2, 7},
         "Ann",
         "555 0999",
         "ann@example.org",
         "my notes",
         1,
         2},
        {"the name on both sides, the group full",
         [](ContactEditor& e) { e.nameBox->setText("Ann Lee"); },
         [](ContactRecord& r, QByteArray&) { r.Name = MakeField("Ann Smith"); },
         {},
         "Ann Lee",
         "555 0101",
         "ann@example.org",
         "old notes",
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Group 1 is filled so that the first empty slot is the one each case chooses, and group 2
        // is emptied for the full-group case.
        for (int s = 0; s < kSlotsPerGroup; ++s)
            put(1, s,
                SampleContact(QStringLiteral("Other %1").arg(s).toLatin1().constData(), "1", ""));
        for (int s : c.emptySlots) put(1, s, BlankContact());
        put(1, 4, ann);
        notes(1, 4, "old notes");
        for (int s = 0; s < kSlotsPerGroup; ++s) put(2, s, BlankContact());
        platform.dialogs.messages.clear();
        // The board is reloaded so it shows these files before the editor opens.
        LoadBoardOrExit();
        auto e = edit();
        c.type(*e);
        ContactRecord theirs = ann;
        QByteArray theirNotes = "old notes";
        c.elsewhere(theirs, theirNotes);
        // Written after the editor opened, as another copy of the program would write it.
        put(1, 4, theirs);
        notes(1, 4, theirNotes);

        // Save and Continue keeps the editor, so its refreshed boxes can be checked afterwards.
        QTest::mouseClick(e->saveAndContinueButton, Qt::LeftButton);
        const ContactRecord r = ContactRecord::fromBytes(record(1, 4), BlankContact());
        EXPECT_EQ(FieldText(r.Name), c.name);
        EXPECT_EQ(FieldText(r.Number), c.number);
        EXPECT_EQ(FieldText(r.Email), c.email);
        EXPECT_EQ(notesOf(1, 4), c.notes);
        // Extra entries that neither side changed come through as they were.
        EXPECT_EQ(r.ExtraName[2], ann.ExtraName[2]);
        // The editor goes on from what the slot holds now.
        EXPECT_EQ(e->numberBox->text(), c.number);
        EXPECT_EQ(e->emailBox->text(), c.email);
        EXPECT_EQ(e->visibleNotesBox()->toPlainText(), QString::fromLatin1(c.notes));
        EXPECT_EQ(board().slot(2, 4).caption, c.name);
        if (c.copyGroup < 0) {
            EXPECT_TRUE(platform.dialogs.messages.empty());
        } else {
            // The other version whole in the first empty slot, and said.
            EXPECT_EQ(record(c.copyGroup, c.copySlot), theirs.toBytes());
            EXPECT_EQ(notesOf(c.copyGroup, c.copySlot), theirNotes);
            ASSERT_EQ(platform.dialogs.messages.size(), 1u);
            // The message counts group and slot from one.
            EXPECT_TRUE(platform.dialogs.messages[0].text.contains(
                QStringLiteral("group %1, slot %2").arg(c.copyGroup + 1).arg(c.copySlot + 1)))
                << platform.dialogs.messages[0].text.toStdString();
            // Only a copy in group 1 is checked on the board, since group 1 is the board's column
            // 2.
            if (c.copyGroup == 1) {
                EXPECT_EQ(board().slot(2, c.copySlot).caption, FieldText(theirs.Name));
            }
        }
        // Saving again with nothing new changes nothing and keeps no
        // further copy.
        const QByteArray group1 = ReadBytes(data("Group1.dat"));
        const QByteArray group2 = ReadBytes(data("Group2.dat"));
        QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(ReadBytes(data("Group1.dat")), group1);
        EXPECT_EQ(ReadBytes(data("Group2.dat")), group2);
        // At most the earlier message: the second save reports no new conflict.
        EXPECT_LE(platform.dialogs.messages.size(), 1u);
    }
}
