// The board at work: hover details, the editor opened from a slot, the slot
// menu, drag and drop of slots and heads, and the quick help.
#include "BoardFixture.h"

#include "forms/editor/ContactEditor.h"
#include "forms/main/FolderWatch.h"
#include "rules/BoardActions.h"
#include "rules/Exchange.h"
#include "storage/BoardLoad.h"
#include "storage/DataPaths.h"
#include "storage/Settings.h"

#include <QButtonGroup>
#include <QLineEdit>

using namespace tw;
using namespace tw::test;

TEST_F(BoardTest, HoverHighlightsAndShowsDetailsWithTheButtonsTheContactHas) {
    struct Case {
        const char* number;
        const char* email;
        bool dial, mail;
    } cases[] = {
        {"555 0101", "", true, false},
        {"", "ann@example.org", false, true},
        {"555 0101", "ann@example.org", true, true},
    };
    int slot = 0;
    for (const Case& c : cases) put(1, slot++, SampleContact("Ann", c.number, c.email));
    notes(1, 1, "first line\r\nsecond line");
    open();
    // A tag without NUL (a slot the trash has emptied) has neither.
    board().slot(2, 3) = {"Bare", "555", 0x00C0C0FF, kBlack};
    // The slot is changed on the board alone, and notifySlot makes its label show it; the loop's
    // fourth pass (i == 3) hovers this bare slot.
    board().notifySlot(2, 3);

    // Slot rectangles from TwipsOf are taken relative to this column frame, so a button's position
    // on the window is the frame's origin plus the slot's offset.
    const QRect frame = TwipsOf(BoardFrame(*window, 2));
    for (int i = 0; i < 4; ++i) {
        // Only i 0 to 2 have a case; for i == 3, the bare slot, both flags are false, so neither
        // button may show.
        const bool dial = i < 3 && cases[i].dial, mail = i < 3 && cases[i].mail;
        QLabel* s = BoardSlot(*window, 2, i);
        QTest::mouseMove(s, mid(s));
        SCOPED_TRACE(i);
        EXPECT_EQ(Named<QLabel>(*window, "detailsName")->text(), i < 3 ? "Ann" : "Bare");
        EXPECT_EQ(Named<QLabel>(*window, "detailsNumber")->text(), i < 3 ? cases[i].number : "");
        EXPECT_EQ(Named<QLabel>(*window, "detailsEmail")->text(), i < 3 ? cases[i].email : "");
        EXPECT_EQ(Named<QPushButton>(*window, "DialButton")->isVisible(), dial);
        EXPECT_EQ(Named<QPushButton>(*window, "EmailButton")->isVisible(), mail);
        EXPECT_EQ(board().HoverMark.Kind, HoverKind::BoardSlot);
        EXPECT_EQ(board().HoverMark.Column, 2);
        // SavedColor keeps the slot's own colour while the highlight covers it, so leaving the
        // slot can put it back.
        EXPECT_EQ(board().HoverMark.SavedColor, 0x00C0C0FF);
        EXPECT_EQ(s->palette().color(QPalette::Window),
                  QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
        // Flush with the slot's right edge, 30 twips lower than the slot; Dial
        // left of Email when both show.
        const QRect t = TwipsOf(s);
        // The slot's right edge in window twips. For example, frame.left 100, t.left 60 and width
        // 1500 give 1660, so Email spans 1048 to 1660.
        const int right = frame.left() + t.left() + t.width();
        if (mail) {
            // Email is 612 by 240 twips, its right edge flush with the slot's right edge.
            EXPECT_EQ(TwipsOf(Named<QPushButton>(*window, "EmailButton")),
                      QRect(right - 612, frame.top() + t.top() + 30, 612, 240));
        }
        if (dial) {
            // Dial sits one button width further left when Email shows: right - 1224 with both
            // buttons, right - 612 with Dial alone.
            EXPECT_EQ(TwipsOf(Named<QPushButton>(*window, "DialButton")).left(),
                      right - 612 - (mail ? 612 : 0));
        }
    }
    // The previous slot got its colour back.
    EXPECT_EQ(BoardSlot(*window, 2, 0)->palette().color(QPalette::Window),
              QColor(0xFF, 0xC0, 0xC0));

    QTest::mouseMove(BoardSlot(*window, 2, 1), mid(BoardSlot(*window, 2, 1)));
    EXPECT_EQ(Named<QLabel>(*window, "detailsNotes")->text(), "first line\nsecond line");
    // The notes file is read once per slot entered, not on every move.
    notes(1, 1, "changed");
    // A 3 px move inside the same slot must keep the old text although the file changed, so the
    // notes are not read again.
    QTest::mouseMove(BoardSlot(*window, 2, 1), mid(BoardSlot(*window, 2, 1)) + QPoint(3, 0));
    EXPECT_EQ(Named<QLabel>(*window, "detailsNotes")->text(), "first line\nsecond line");

    // An empty slot: no highlight, no buttons, empty details; no notes file.
    QTest::mouseMove(BoardSlot(*window, 2, 20), mid(BoardSlot(*window, 2, 20)));
    // Slot 20 of group 1 was never filled, so the hover mark is cleared.
    EXPECT_EQ(board().HoverMark.Kind, HoverKind::Nothing);
    EXPECT_EQ(Named<QLabel>(*window, "detailsName")->text(), "");
    EXPECT_EQ(Named<QLabel>(*window, "detailsNotes")->text(), "");
    EXPECT_FALSE(Named<QPushButton>(*window, "DialButton")->isVisible());
    // Hovering an empty slot must not create a notes file for it.
    EXPECT_FALSE(hasNotes(1, 20));
}

// Each pass presses on the filled slot, then moves in one direction (right, down, left) first just
// short of 50 twips, where no drag may start, then to 50 twips, where one must.
TEST_F(BoardTest, DragStartsAtFiftyTwipsOnEitherAxisAndNeverFromAnEmptySlot) {
    put(0, 0, SampleContact("Ann", "1", ""));
    open();
    QLabel* s = BoardSlot(*window, 1, 0);
    const QPoint start = mid(s);
    for (QPoint dir : {QPoint(1, 0), QPoint(0, 1), QPoint(-1, 0)}) {
        QTest::mouseMove(s, start);
        QTest::mousePress(s, Qt::LeftButton, {}, start);
        QTest::mouseMove(s, start + dir * PxBelow(50, tpp()));
        EXPECT_FALSE(BoardDrag(*window)->active());
        QTest::mouseMove(s, start + dir * PxReaching(50, tpp()));
        EXPECT_TRUE(BoardDrag(*window)->active());
        ASSERT_NE(BoardDrag(*window)->outline(), nullptr);
        // The outline dragged has the slot's pixel size.
        EXPECT_EQ(BoardDrag(*window)->outline()->size(), s->size());
        // Dropped on its own filled slot: nothing happens, and no click follows.
        QTest::mouseRelease(s, Qt::LeftButton, {}, start);
        // The release ends the drag even though the drop changed nothing.
        EXPECT_FALSE(BoardDrag(*window)->active());
        // No dialog was opened, so the release was not taken as a click that opens the editor.
        EXPECT_TRUE(platform.dialogs.unanswered.isEmpty());
    }
    // Group 0 has only slot 0 filled, so slot 1 is empty; even a 200-twip move must not drag it.
    QLabel* empty = BoardSlot(*window, 1, 1);
    QTest::mouseMove(empty, mid(empty));
    QTest::mousePress(empty, Qt::LeftButton, {}, mid(empty));
    QTest::mouseMove(empty, mid(empty) + QPoint(PxReaching(200, tpp()), 0));
    EXPECT_FALSE(BoardDrag(*window)->active());
}

namespace {
// The notes hold CRLF, and the tests compare bytes, so notes must be moved and copied unchanged.
const QByteArray kNotes = "Met at the fair.\r\nCall after six.";
}

// Group 0 shows in column 1 and group 1 in column 2, so the drag goes from group 0 slot 4 to group
// 1 slot 7.
TEST_F(BoardTest, LeftDragMovesRecordExtrasAndNotesIntoAnEmptySlot) {
    const ContactRecord ann = SampleContact("Ann", "555 0101", "ann@example.org");
    put(0, 4, ann);
    notes(0, 4, kNotes);
    // The target already has notes left over; the move must replace them with the source's notes.
    notes(1, 7, "leftover of an earlier contact");
    open();
    QTest::mouseMove(BoardSlot(*window, 1, 4),
                     mid(BoardSlot(*window, 1, 4))); // highlighted while dragged
    dragTo(BoardSlot(*window, 1, 4), BoardSlot(*window, 2, 7));

    EXPECT_EQ(record(1, 7), ann.toBytes());
    // The source record is written back as a blank contact and its notes file goes away.
    EXPECT_EQ(record(0, 4), BlankContact().toBytes());
    EXPECT_EQ(notesOf(1, 7), kNotes);
    EXPECT_FALSE(hasNotes(0, 4));
    const SlotLabel& to = board().slot(2, 7);
    EXPECT_EQ(to.caption, "Ann");
    EXPECT_EQ(to.backColor, 0x00C0C0FF); // its own colour, not the highlight
    // The target's tag is rebuilt from the number and email by MakeTag.
    EXPECT_EQ(to.tag, MakeTag("555 0101", "ann@example.org"));
    EXPECT_EQ(board().slot(1, 4).caption, "");
    EXPECT_EQ(board().slot(1, 4).tag, "");
    EXPECT_EQ(BoardSlot(*window, 2, 7)->text(), "Ann");
    EXPECT_EQ(BoardSlot(*window, 1, 4)->text(), "");
    // No outline is left after the drop.
    EXPECT_EQ(BoardDrag(*window)->outline(), nullptr);
}

// A right-button drag copies: both records are equal afterwards, and the notes are copied into a
// file of the copy's own.
TEST_F(BoardTest, RightDragCopiesAndEachCopyKeepsItsOwnNotes) {
    const ContactRecord ann = SampleContact("Ann", "555 0101", "");
    put(0, 0, ann);
    notes(0, 0, kNotes);
    open();
    dragTo(BoardSlot(*window, 1, 0), BoardSlot(*window, 1, 9), Qt::RightButton);
    EXPECT_EQ(record(0, 0), ann.toBytes());
    EXPECT_EQ(record(0, 9), ann.toBytes());
    EXPECT_EQ(notesOf(0, 9), kNotes);
    // Changing the copy's notes must leave the original's untouched, which shows the two notes
    // files are separate.
    notes(0, 9, "only the copy");
    EXPECT_EQ(notesOf(0, 0), kNotes);
    EXPECT_EQ(board().slot(1, 0).caption, "Ann");
    EXPECT_EQ(board().slot(1, 9).caption, "Ann");
    // The press of the right button did not pop up the slot menu.
    EXPECT_TRUE(platform.dialogs.menus.empty());
}

// Bob fills the first slot of column 2, so each target is either a filled slot, a head or the
// notes label; none of them accepts a dropped slot.
TEST_F(BoardTest, DropsThatDoNotQualifyChangeNothing) {
    put(0, 0, SampleContact("Ann", "1", ""));
    put(1, 0, SampleContact("Bob", "2", ""));
    notes(0, 0, kNotes);
    open();
    // Both group files are read before the drops, and after each drop they must be byte for byte
    // the same.
    const QByteArray g0 = ReadBytes(data("Group0.dat")), g1 = ReadBytes(data("Group1.dat"));
    for (QWidget* target : {static_cast<QWidget*>(BoardSlot(*window, 2, 0)),
                            static_cast<QWidget*>(BoardHead(*window, 2)),
                            static_cast<QWidget*>(Named<QLabel>(*window, "detailsNotes"))}) {
        dragTo(BoardSlot(*window, 1, 0), target);
        EXPECT_EQ(ReadBytes(data("Group0.dat")), g0) << target->objectName().toStdString();
        EXPECT_EQ(ReadBytes(data("Group1.dat")), g1);
        EXPECT_EQ(notesOf(0, 0), kNotes);
    }
    EXPECT_EQ(board().slot(2, 0).caption, "Bob");
}

// The target slot has notes from a contact no longer there; moving a contact without notes must
// remove them, not adopt them.
TEST_F(BoardTest, MoveOfAContactWithoutNotesLeavesTheTargetWithoutNotes) {
    put(0, 2, SampleContact("Ann", "1", ""));
    notes(2, 5, "stale notes of a deleted contact");
    open();
    // Column 3 shows group 2, so the record lands in group 2 slot 5.
    dragTo(BoardSlot(*window, 1, 2), BoardSlot(*window, 3, 5));
    EXPECT_EQ(record(2, 5), SampleContact("Ann", "1", "").toBytes());
    EXPECT_FALSE(hasNotes(2, 5));
    EXPECT_EQ(record(0, 2), BlankContact().toBytes());
}

// A slot dropped on the trash blanks its record, deletes its notes, empties its label and resets
// its colour to kWhite.
TEST_F(BoardTest, DropOnTheTrashDeletesTheContact) {
    put(0, 3, SampleContact("Ann", "1", "a@b"));
    notes(0, 3, kNotes);
    open();
    dragTo(BoardSlot(*window, 1, 3), Named<QLabel>(*window, "trashLabel(0)"));
    EXPECT_EQ(record(0, 3), BlankContact().toBytes());
    EXPECT_FALSE(hasNotes(0, 3));
    EXPECT_EQ(BoardSlot(*window, 1, 3)->text(), "");
    EXPECT_EQ(board().slot(1, 3).backColor, kWhite);
}

// Hovering shows the floating buttons for the slot; dragging one of them drags the slot. The mouse
// button used, not which floating button, decides copy or move.
TEST_F(BoardTest, DraggingByTheFloatingButtonDragsTheSlotAndItsButtonDecides) {
    put(0, 1, SampleContact("Ann", "555", "a@b"));
    open();
    QTest::mouseMove(BoardSlot(*window, 1, 1), mid(BoardSlot(*window, 1, 1)));
    ASSERT_TRUE(Named<QPushButton>(*window, "DialButton")->isVisible());
    // The right button copies: the source keeps its record.
    dragTo(Named<QPushButton>(*window, "DialButton"), BoardSlot(*window, 2, 2), Qt::RightButton);
    EXPECT_EQ(record(1, 2), SampleContact("Ann", "555", "a@b").toBytes());
    EXPECT_EQ(record(0, 1), SampleContact("Ann", "555", "a@b").toBytes());

    QTest::mouseMove(BoardSlot(*window, 1, 1), mid(BoardSlot(*window, 1, 1)));
    // The slot is hovered again so the buttons show for it; this time the left button moves the
    // contact and blanks the source.
    dragTo(Named<QPushButton>(*window, "EmailButton"), BoardSlot(*window, 2, 3));
    EXPECT_EQ(record(1, 3), SampleContact("Ann", "555", "a@b").toBytes());
    EXPECT_EQ(record(0, 1), BlankContact().toBytes());
}

// Swapping heads swaps only which group each column shows. The settings are saved to Dial.ini, and
// the group files stay unchanged.
TEST_F(BoardTest, HeadOntoHeadSwapsTheColumnsAndSavesThem) {
    put(0, 0, SampleContact("Ann", "1", ""));
    open();
    const QByteArray groups = ReadBytes(data("Group0.dat"));
    dragTo(BoardHead(*window, 1), BoardHead(*window, 3));
    EXPECT_EQ(app().Settings.Column1Group, 2);
    EXPECT_EQ(app().Settings.Column3Group, 0);
    const SettingsRecord saved = SettingsRecord::fromBytes(ReadBytes(data("Dial.ini")));
    EXPECT_EQ(saved.Column1Group, 2);
    EXPECT_EQ(saved.Column3Group, 0);
    EXPECT_EQ(BoardSlot(*window, 3, 0)->text(), "Ann");
    EXPECT_EQ(ReadBytes(data("Group0.dat")), groups);
    // Onto its own head: nothing.
    dragTo(BoardHead(*window, 2), BoardHead(*window, 2));
    EXPECT_EQ(app().Settings.Column2Group, 1);
}

// Column 1 is set to group 1 and the board is reloaded before the files are filled, so the head
// dragged belongs to group 1.
TEST_F(BoardTest, HeadOntoTheTrashEmptiesThatGroupOnly) {
    app().Settings.Column1Group = 1;
    LoadBoardOrExit();
    put(1, 0, SampleContact("Ann", "1", ""));
    notes(1, 0, kNotes);
    notes(1, 29, kNotes);
    // Group 10 and the notes of group 12 are controls: emptying group 1 must leave them alone.
    put(10, 0, SampleContact("Ten", "1", ""));
    notes(12, 7, kNotes);
    {
        // Groups 1 and 10 both get a bold name; the test addresses each group's record in the
        // names file at a multiple of 68 bytes.
        DataFile f = OpenDataFileOrExit(GroupNamesPath(app().DataFolder));
        GroupNameRecord named = BlankGroupName();
        named.Name = MakeField("Friends");
        named.Bold = 1;
        f.write(1 * 68, named.toBytes());
        f.write(10 * 68, named.toBytes());
    }
    const QByteArray ten = ReadBytes(data("Group10.dat"));
    open();
    ASSERT_EQ(BoardHead(*window, 1)->text(), "Friends");
    dragTo(BoardHead(*window, 1), Named<QFrame>(*window, "Trash"));

    EXPECT_EQ(ReadBytes(data("Group1.dat")), BlankContact().toBytes().repeated(30));
    EXPECT_FALSE(hasNotes(1, 0));
    EXPECT_FALSE(hasNotes(1, 29));
    EXPECT_EQ(ReadBytes(data("Group10.dat")), ten);
    EXPECT_EQ(notesOf(12, 7), kNotes);
    const QByteArray names = ReadBytes(data("Groupnames.dat"));
    // Group 1's name record is blanked; group 10's record at offset 680 keeps its bold flag.
    EXPECT_EQ(names.mid(68, 68), BlankGroupName().toBytes());
    EXPECT_EQ(GroupNameRecord::fromBytes(names.mid(680, 68), BlankGroupName()).Bold, 1);
    // With its name blank, the head falls back to "Untitled Group" in a plain font.
    EXPECT_EQ(BoardHead(*window, 1)->text(), "Untitled Group");
    EXPECT_FALSE(BoardHead(*window, 1)->font().bold());
    EXPECT_EQ(BoardSlot(*window, 1, 0)->text(), "");
}

// ClearHover empties the details pane first, so the click must open the editor from the slot
// clicked, not from the hover state.
TEST_F(BoardTest, ClickOpensTheEditorWithTheSlotEvenAfterThePaneWasCleared) {
    put(0, 6, SampleContact("Ann", "555 0101", "ann@example.org", 0x0000FFFF));
    open();
    QLabel* s = BoardSlot(*window, 1, 6);
    QTest::mouseMove(s, mid(s));
    ClearHover(); // as a save in the editor or a reload does
    bool hiddenMeanwhile = false;
    QString name, number, email;
    int checked = -1;
    int column = 0;
    int slot = -1;
    // The script runs while the editor is shown modally; it records whether the window was hidden
    // then and what the editor was loaded with.
    platform.dialogs.scripts.push_back([&](QDialog& form) {
        auto& editor = static_cast<ContactEditor&>(form);
        hiddenMeanwhile = !window->isVisible();
        column = editor.column();
        slot = editor.slot();
        name = editor.nameBox->text();
        number = editor.numberBox->text();
        email = editor.emailBox->text();
        checked = editor.colorButtons->checkedId();
        return 0;
    });
    QTest::mouseClick(s, Qt::LeftButton, {}, mid(s));
    EXPECT_TRUE(hiddenMeanwhile);
    // The window is hidden while the editor is open and shown again when it closes.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(number, "555 0101");
    EXPECT_EQ(email, "ann@example.org");
    // The colour given to SampleContact selects colour button 10.
    EXPECT_EQ(checked, 10); // yellow
    EXPECT_EQ(column, 1);
    EXPECT_EQ(slot, 6);
}

// Slot 1 is empty, so a right click there shows no menu; the filled slot 0 offers Copy alone.
TEST_F(BoardTest, RightClickOffersCopyOnAFilledSlotOnly) {
    put(0, 0, SampleContact("Ann", "1", ""));
    open();
    QTest::mouseClick(BoardSlot(*window, 1, 1), Qt::RightButton, {}, mid(BoardSlot(*window, 1, 1)));
    EXPECT_TRUE(platform.dialogs.menus.empty());
    EXPECT_TRUE(platform.dialogs.unanswered.isEmpty());
    QTest::mouseClick(BoardSlot(*window, 1, 0), Qt::RightButton, {}, mid(BoardSlot(*window, 1, 0)));
    ASSERT_EQ(platform.dialogs.menus.size(), 1u);
    EXPECT_EQ(platform.dialogs.menus[0], QStringList({"Copy"}));
    EXPECT_TRUE(platform.dialogs.unanswered.isEmpty());
}

TEST_F(BoardTest, QuickHelpFollowsTheMouseAndIsNotRewrittenForTheSameKey) {
    put(0, 0, SampleContact("Ann", "1", "a@b"));
    open();
    QLabel* title = HelpLabel(*window, 0);
    QLabel* body = HelpLabel(*window, 1);
    struct Step {
        QWidget* over;
        const char* title;
        const char* bodyStart;
    } steps[] = {
        {BoardSlot(*window, 1, 0), "Contact Name", "Click to add or edit a contact.\r\n\r\nDrag"},
        {BoardSlot(*window, 1, 1), "Contact Name", "Click to add or edit a contact.\r\n\r\n"},
        {Named<QLabel>(*window, "detailsNotes"), "Reminders", "Shows the number and email"},
        {BoardHead(*window, 2), "Group Name", "Click to name or re-name group."},
        {Named<QLabel>(*window, "trashLabel(0)"), "Trash Area",
         "Drag contacts or groups here to delete."},
        {control("findButton"), "Name Search", "Click to search for a contact name."},
        {Named<QFrame>(*window, "helpPanel"), "Quick Help",
         "Shows help for the item the mouse is over."},
    };
    // Each step hovers one item and checks the help title and the start of the body text.
    for (const Step& s : steps) {
        QTest::mouseMove(s.over, mid(s.over));
        EXPECT_EQ(title->text(), s.title);
        EXPECT_TRUE(body->text().startsWith(s.bodyStart)) << body->text().toStdString();
    }
    // The mouse ends over the help panel, whose body ends in two CRLF pairs.
    EXPECT_EQ(HelpLabel(*window, 1)->text(), "Shows help for the item the mouse is over.\r\n\r\n");
    // The same key again leaves the labels alone.
    title->setText("untouched");
    QTest::mouseMove(Named<QFrame>(*window, "helpPanel"),
                     mid(Named<QFrame>(*window, "helpPanel")) + QPoint(4, 4));
    EXPECT_EQ(title->text(), "untouched");
    QTest::mouseMove(BoardSlot(*window, 1, 0), mid(BoardSlot(*window, 1, 0)));
    EXPECT_EQ(title->text(), "Contact Name");
    // The Dial button shows because slot (1, 0) has a number; a new key rewrites the title.
    QTest::mouseMove(Named<QPushButton>(*window, "DialButton"),
                     mid(Named<QPushButton>(*window, "DialButton")));
    EXPECT_EQ(title->text(), "Dial Button");
}

TEST_F(BoardTest, TheBoardFollowsWhatAnotherCopyWritesToItsFiles) {
    open();
    // Watching the data folder lets writes made outside this window reach the board.
    window->folderWatch().WatchDataFolder();
    // Another copy of the program, on the same data folder, fills slot 6 of
    // group 1 and names group 2 (in column 3).
    ContactRecord theirs = SampleContact("From elsewhere", "0123", "");
    {
        // Record 6 of Group1.dat is written directly; group 1 shows in column 2, and group 2's
        // name in column 3's head.
        DataFile f = OpenDataFileOrExit(data("Group1.dat"));
        f.write(6 * ContactRecord::kSize, theirs.toBytes());
    }
    GroupNameRecord named = BlankGroupName();
    named.Name = MakeField("Renamed there");
    {
        DataFile f = OpenDataFileOrExit(data("Groupnames.dat"));
        f.write(2 * GroupNameRecord::kSize, named.toBytes());
    }
    // The watch reacts later through the event loop, so the test waits for the board instead of
    // checking at once.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return board().slot(2, 6).caption == "From elsewhere"; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([] { return board().head(3).caption == "Renamed there"; }, 5000));
    EXPECT_EQ(BoardSlot(*window, 2, 6)->text(), "From elsewhere");

    // Whatever the change, a board unlike its files is loaded again.
    board().slot(1, 0).caption = "Only on the board";
    // Calling the change handler directly reloads the board because its in-memory caption differs
    // from the files.
    window->folderWatch().dataFolderChanged();
    EXPECT_EQ(board().slot(1, 0).caption, "");
}

TEST_F(BoardTest, TheBoardFollowsAnImportFromTheCommandLine) {
    put(1, 0, SampleContact("Already here", "1", ""));
    open();
    window->folderWatch().WatchDataFolder();
    // Another run of the program imports two cards into group 2, which
    // column 2 shows: they take its empty slots 1 and 2.
    WriteBytes(path("cards.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Imported one\r\n"
                                  "TEL:555 0101\r\nEND:VCARD\r\n"
                                  "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Imported two\r\n"
                                  "X-TARNWICK-COLOR:0000FF00\r\nEND:VCARD\r\n");
    // Group 1 shows in column 2; its slot 0 is taken, so the two cards fill slots 1 and 2 in
    // order.
    const ExchangeResult r = ImportVCards(app().DataFolder, path("cards.vcf"), 1);
    ASSERT_EQ(r.done, 2) << r.errors.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return board().slot(2, 2).caption == "Imported two"; }, 5000));
    EXPECT_EQ(BoardSlot(*window, 2, 0)->text(), "Already here");
    EXPECT_EQ(BoardSlot(*window, 2, 1)->text(), "Imported one");
    // The colour carried in the second card becomes that slot's backColor.
    EXPECT_EQ(board().slot(2, 2).backColor, 0x0000FF00);
    EXPECT_TRUE(BoardShowsFiles());
}
