// The board's and the editor's small rules: the drag threshold, the number
// boxes' key filter, the 96-DPI slot shifts, the entry dialog's place, the
// focus after a colour click and the quick-help tables.
#include "model/Board.h"
#include "rules/EditorRules.h"
#include "rules/QuickHelp.h"

#include <gtest/gtest.h>

using namespace tw;

// The drag start in d is x 100, y 200. A move drags once it is 50 or more away along either axis
// with any button held, so x 150 and x 50 drag while 149 and 51 do not.
TEST(DragThreshold, FiftyTwipsAlongEitherAxisWithAButtonHeld) {
    // Only the second and third fields, the start's x and y, matter to the threshold here; the
    // rest stay zero or empty.
    const DragStateRecord d{{}, 100, 200, {}, 0, 0, 0};
    const struct {
        Qt::MouseButtons buttons;
        double x, y;
        bool drags;
    } cases[] = {
        {Qt::LeftButton, 149, 200, false},
        {Qt::LeftButton, 150, 200, true},
        {Qt::LeftButton, 51, 200, false},
        {Qt::LeftButton, 50, 200, true},
        {Qt::RightButton, 100, 249, false},
        {Qt::RightButton, 100, 250, true},
        {Qt::MiddleButton, 100, 151, false},
        {Qt::MiddleButton, 100, 150, true},
        {Qt::LeftButton, 149, 249, false},
        {Qt::NoButton, 400, 400, false},
        {Qt::LeftButton | Qt::RightButton, 100, 260, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PassesDragThreshold(c.buttons, d, c.x, c.y), c.drags)
            << c.buttons.toInt() << " " << c.x << "," << c.y;
}

TEST(NumberKeys, OnlyNumberCharactersBackspaceAndEnterPass) {
    // Every code unit from 1 to 255 is tried against one rule: 8 and 13 (backspace and enter) and
    // the characters of the listed string pass, and every other one is refused.
    for (char16_t c = 1; c < 256; ++c) {
        const bool expected =
            c == 8 || c == 13 || QStringLiteral(",1234567890- )(#*").contains(QChar(c));
        EXPECT_EQ(NumberKeyAllowed(c), expected) << int(c);
    }
    // A code unit past the loop's range is refused as well.
    EXPECT_FALSE(NumberKeyAllowed(0x20AC));
}

TEST(SmallFontLayout, AdditionalSlotsShiftInSteps) {
    // The shift drops by 15 twips, one pixel here, every five slots from slot 3 on: slots 0 to 2
    // move -60, 3 to 7 -45, 8 to 12 -30, 13 to 17 -15, 18 to 22 stay, and 23 and 24 move +15.
    const int shift[25] = {-60, -60, -60, -45, -45, -45, -45, -45, -30, -30, -30, -30, -30,
                           -15, -15, -15, -15, -15, 0,   0,   0,   0,   0,   15,  15};
    for (int i = 0; i < 25; ++i) EXPECT_EQ(ShowNameShift(i), shift[i]) << i;
}

TEST(EntryDialog, StandsLevelWithTheSlotRightEdgesFlushPulledUpAboveTheBoardsBottom) {
    // The board ends at 500 + 8600 = 9100, the lowest a dialog's bottom may reach.
    const QRect editor(1000, 500, 12000, 8500);
    const QSize dialog(2796, 4116);
    const QRect main(1000, 500, 12000, 8600);
    // The editor's right edge is 1000 + 12000 = 13000, so the dialog's left is 13000 - 2796 and
    // its right edge is flush. Its top is the editor's top, 500, plus the slot's 900.
    EXPECT_EQ(EntryDialogPlace(editor, 900, dialog, main), QPoint(13000 - 2796, 1400));
    // 500 + 6000 + 4116 passes 500 + 8600: the bottom goes onto the board's.
    EXPECT_EQ(EntryDialogPlace(editor, 6000, dialog, main), QPoint(13000 - 2796, 9100 - 4116));
    // Exactly on the bottom stays.
    EXPECT_EQ(EntryDialogPlace(editor, 4484, dialog, main).y(), 4984);
}

TEST(ColorClick, FocusGoesToTheFirstBoxStillToFill) {
    // With the name filled, focus goes to the first empty box after it: number, then email, and
    // the contact box when both are filled.
    EXPECT_EQ(FocusAfterColor("Ann", "", ""), FocusBox::Number);
    EXPECT_EQ(FocusAfterColor("Ann", "1", ""), FocusBox::Email);
    EXPECT_EQ(FocusAfterColor("Ann", "1", "a@b"), FocusBox::Contact);
    // With no name, focus stays on the contact box whatever else is empty.
    EXPECT_EQ(FocusAfterColor("", "", ""), FocusBox::Contact);
}

TEST(StoredName, TrimmedOrUntitled) {
    // Spaces at both ends are trimmed, and a name that trims to nothing is stored as Untitled.
    EXPECT_EQ(StoredName("  Ann Lee  "), "Ann Lee");
    EXPECT_EQ(StoredName("   "), "Untitled");
    EXPECT_EQ(StoredName(""), "Untitled");
}

TEST(QuickHelp, MainWindowTexts) {
    // P is a paragraph break of two CR LF pairs and L a single line break; several bodies end in a
    // P of their own.
    const QString P = "\r\n\r\n", L = "\r\n";
    const struct {
        MainHelp key;
        const char* title;
        QString body;
    } cases[] = {
        {MainHelp::EmptyContactSlot, "Contact Name", "Click to add or edit a contact." + P},
        {MainHelp::FilledContactSlot, "Contact Name",
         "Click to add or edit a contact." + P + "Drag to move or delete." + P +
             "Right Drag to copy."},
        {MainHelp::GroupHead, "Group Name",
         "Click to name or re-name group." + P + "Drag to trash to delete all contacts in group." +
             L + "Drag to another group name to switch columns." + P +
             "Right click to change group." + P +
             "There are 100 groups. You can display any three at one time."},
        {MainHelp::DialButton, "Dial Button",
         "Lift the handset and click here to dial this contact."},
        {MainHelp::NameSearchButton, "Name Search",
         "Click to search for a contact name." + P + "Shortcut key = Space Bar."},
        {MainHelp::OptionsButton, "Options",
         "Choose a hot key or screen edge button to activate." + P +
             "Set auto-minimize and select modem comport."},
        {MainHelp::Trash, "Trash Area", "Drag contacts or groups here to delete." + P},
    };
    // Each key's title and body must match exactly, trailing breaks included.
    for (const auto& c : cases) {
        const HelpText t = QuickHelpText(c.key);
        EXPECT_EQ(t.title, c.title) << int(c.key);
        EXPECT_EQ(t.body, c.body) << int(c.key);
    }
}

TEST(QuickHelp, EditorTexts) {
    const QString P = "\r\n\r\n", L = "\r\n";
    const HelpText number = QuickHelpText(EditorHelp::Number);
    EXPECT_TRUE(number.body.endsWith("approx." + P + "Examples" + L + "9,234 234 2345" + L +
                                     "(234) 234 2345" + L + "234-234-2345"));
    EXPECT_TRUE(
        number.body.startsWith("Numbers can be formatted with spaces,dashes or brackets" + P));
    EXPECT_EQ(QuickHelpText(EditorHelp::DialEntryButton).body,
              "Lift the handset and click here to dial this number.");
    EXPECT_EQ(QuickHelpText(EditorHelp::DialContactButton).body,
              "Lift the handset and click here to dial.");
    EXPECT_EQ(QuickHelpText(EditorHelp::ContactName).body,
              "Enter or edit the contact name here." + P +
                  "The contact name is what is shown in the main window." + P);
    // Four paragraph breaks means the slot's help has five paragraphs.
    EXPECT_EQ(QuickHelpText(EditorHelp::EntrySlot).body.count(P), 4);
    EXPECT_TRUE(QuickHelpText(EditorHelp::EntrySlot).body.endsWith("use right click menu."));
    const HelpText blank = QuickHelpText(EditorHelp::Blank);
    EXPECT_TRUE(blank.title.isEmpty() && blank.body.isEmpty());
}

// take returns false only when the key is the same as the last one taken. A different key, or a
// reset, lets it through again.
TEST(QuickHelp, AKeyIsHandledOnceUntilAnotherComes) {
    QuickHelpState<MainHelp> s;
    EXPECT_TRUE(s.take(MainHelp::FilledContactSlot));
    EXPECT_FALSE(s.take(MainHelp::FilledContactSlot));
    // Another key in between lets the first one through again.
    EXPECT_TRUE(s.take(MainHelp::EmptyContactSlot));
    EXPECT_EQ(s.lastKey(), MainHelp::EmptyContactSlot);
    EXPECT_TRUE(s.take(MainHelp::FilledContactSlot));
    // After a reset the last key is handled again.
    s.reset();
    EXPECT_TRUE(s.take(MainHelp::FilledContactSlot));
}
