// The group name dialog and the group picker, with real widgets and events.
#include "TextInput.h"
#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/groups/GroupNameDialog.h"
#include "forms/groups/GroupPicker.h"
#include "storage/Settings.h"
#include "support/Fixtures.h"
#include <QButtonGroup>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tw;
using namespace tw::test;

namespace {

// Builds one group name record as the file holds it: the name field, bold and italic as 16-bit
// little-endian values, then a 32-bit little-endian colour. The tests compare it with 68-byte
// slices of Groupnames.dat, so the record is 68 bytes and the name field 60.
QByteArray NameRecord(const char* name, int bold, int italic, int32_t color) {
    return Field(name) + Le16(bold) + Le16(italic) + Le32(color);
}

// A point of a widget given in twips from its top-left corner.
QPoint At(int xTwips, int yTwips) {
    // PxX and PxY turn twips into pixels; the drag test relies on 15 twips to a pixel, as 45 twips
    // make 3 pixels.
    return QPoint(PxX(xTwips), PxY(yTwips));
}

// Each test starts from the record Family, bold, not italic, colour 0x00FF8080, which the palette
// holds as option 13.
class GroupNameTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        name.Name = MakeField("Family");
        name.Bold = 1;
        name.Italic = 0;
        name.Color = 0x00FF8080;
    }

    GroupNameRecord name;
};

// Writes 100 blank 68-byte name records, one per group, then overwrites group 0 (Friends, bold),
// group 6 (Work, italic) and group 40 (blank name, own colour). Columns 1 to 3 show groups 0, 6
// and 2.
class PickGroupTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        QByteArray names;
        for (int g = 0; g < 100; ++g) names += BlankGroupName().toBytes();
        names.replace(0 * 68, 68, NameRecord("Friends", 1, 0, 0x00C0C0FF));
        names.replace(6 * 68, 68, NameRecord("Work", 0, 1, 0x0000FFFF));
        names.replace(40 * 68, 68, NameRecord("", 0, 0, 0x00C0FFC0));
        WriteBytes(data("Groupnames.dat"), names);
        SettingsRecord& s = app().Settings;
        s.Column1Group = 0;
        s.Column2Group = 6;
        s.Column3Group = 2;
        s.FunctionKey = 1;
    }
    void open() {
        // The picker is for column 2, which shows group 6, as its title and otherGroups {0, 2}
        // show; each open makes a fresh picker, so chosenGroup starts empty.
        picker = std::make_unique<GroupPicker>(2, 6);
        picker->show();
        QTest::mouseMove(picker->helpLabel, QPoint(2, 2)); // priming move
    }
    void hover(int g) { QTest::mouseMove(picker->groupLabel(g), At(300, 100)); }
    // Presses on item s and drags by (dx, dy) twips within it, then onto item t.
    void drag(int s, int dxTwips, int t) {
        QLabel* from = picker->groupLabel(s);
        QTest::mouseMove(from, At(300, 100));
        QTest::mousePress(from, Qt::LeftButton, {}, At(300, 100));
        // This move goes straight to the pressed label with the left button held, so the distance
        // from the press is measured on the label itself.
        QMouseEvent move(QEvent::MouseMove, At(300 + dxTwips, 100),
                         from->mapToGlobal(At(300 + dxTwips, 100)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(from, &move);
        if (t < 0) {
            // Released off the item: neither a drop nor a click.
            QTest::mouseRelease(from, Qt::LeftButton, {}, QPoint(-5, -5));
            return;
        }
        // The move and the release over the target go to the picker, at the target's point mapped
        // into the picker's coordinates.
        QLabel* to = picker->groupLabel(t);
        const QPoint inTo = to->mapTo(picker.get(), At(300, 100));
        QMouseEvent over(QEvent::MouseMove, inTo, picker->mapToGlobal(inTo), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picker.get(), &over);
        QMouseEvent up(QEvent::MouseButtonRelease, inTo, picker->mapToGlobal(inTo), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picker.get(), &up);
    }
    std::unique_ptr<GroupPicker> picker;
};

} // namespace

TEST_F(GroupNameTest, LoadsTheBufferAndOkStoresTheChoices) {
    GroupNameDialog form(name);
    form.show();
    EXPECT_EQ(form.notesBox->text(), "Family");
    EXPECT_TRUE(form.boldCheck->isChecked());
    EXPECT_FALSE(form.italicCheck->isChecked());
    // Colour 0x00FF8080 from SetUp selects option 13.
    EXPECT_EQ(form.colorButtons->checkedId(), 13);
    // Options 12 and 5 share the 450 by 336 twip size but sit on different rows, 1296 and 1656
    // twips down.
    EXPECT_EQ(TwipsOf(form.ColorOption[12]), QRect(2052, 1296, 450, 336));
    EXPECT_EQ(TwipsOf(form.ColorOption[5]), QRect(648, 1656, 450, 336));

    form.notesBox->setText("  Old Friends");
    // Italic turns on, bold turns off and option 9 sets colour 0x000000FF; the name's leading
    // spaces are kept in the stored record.
    QTest::mouseClick(form.italicCheck, Qt::LeftButton);
    QTest::mouseClick(form.boldCheck, Qt::LeftButton);
    QTest::mouseClick(form.ColorOption[9], Qt::LeftButton);
    QTest::mouseClick(form.okButton, Qt::LeftButton);
    const GroupNameRecord& b = form.nameRecord();
    EXPECT_EQ(b.toBytes(), NameRecord("  Old Friends", 0, 1, 0x000000FF));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(GroupNameTest, EnterAnywhereAcceptsAndTheCloseBoxChangesNothing) {
    {
        GroupNameDialog form(name);
        form.show();
        form.notesBox->setFocus();
        form.notesBox->setText("Club");
        // Return in the name box accepts the dialog with the typed name.
        QTest::keyClick(form.notesBox, Qt::Key_Return);
        EXPECT_EQ(FieldText(form.nameRecord().Name), "Club");
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // The accepted record becomes the starting record of the second dialog.
        name = form.nameRecord();
    }
    const QByteArray before = name.toBytes();
    GroupNameDialog form(name);
    form.show();
    form.notesBox->setText("Changed");
    // Closing through the close box leaves the record exactly as it was loaded, even though the
    // box was edited.
    form.close();
    EXPECT_EQ(form.nameRecord().toBytes(), before);
}

TEST_F(GroupNameTest, AColourOutsideThePaletteIsKeptWhenNoneIsChosen) {
    // A colour no option holds leaves every option unchecked (id -1), and confirming without a
    // choice keeps it; a full 60-character name loads and is stored whole.
    name.Color = 0x00123456;
    name.Name = MakeField(QString(60, 'n'));
    GroupNameDialog form(name);
    form.show();
    EXPECT_EQ(form.colorButtons->checkedId(), -1);
    EXPECT_EQ(form.notesBox->text().size(), 60);
    form.confirm();
    EXPECT_EQ(form.nameRecord().Color, 0x00123456);
    EXPECT_EQ(FieldText(form.nameRecord().Name), QString(60, 'n'));
}

TEST_F(GroupNameTest, TheNameBoxTakesSixtyCharactersAndOnlyWhatTheFileCanHold) {
    GroupNameDialog form(name);
    form.show();
    QLineEdit* box = form.notesBox;
    box->setFocus();
    // 58 characters plus "abc": only "ab" fits the 60-character limit, and the c is dropped.
    box->setText(QString(58, 'n'));
    QTest::keyClicks(box, "abc");
    EXPECT_EQ(box->text(), QString(58, 'n') + "ab");

    box->setText("Club");
    // A character the name field cannot hold is refused when typed, with one alert.
    TypeKey(box, "中");
    EXPECT_EQ(box->text(), "Club");
    EXPECT_EQ(platform.sound.alerts, 1);
    // Pasted, the same character is left out with a message, while the rest, including both
    // spaces, is kept.
    Paste(box, " 中 Nord");
    EXPECT_EQ(box->text(), "Club  Nord");
    ASSERT_EQ(platform.dialogs.messages.size(), 1u);
    EXPECT_EQ(platform.dialogs.messages[0].text, kCharactersLeftOut);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(FieldText(form.nameRecord().Name), "Club  Nord");
}

TEST_F(PickGroupTest, ShowsEveryGroupWithTheDisplayedOnesMarked) {
    open();
    EXPECT_EQ(picker->windowTitle(), " Tarnwick Contacts - Choose group for column 2");
    // Hotkeys show the group number counted from 1: group 0 shows 1, group 99 shows 100.
    for (int g : {0, 24, 25, 99}) EXPECT_EQ(picker->hotkey(g)->text(), QString::number(g + 1));
    // 25 groups per column: group 25 starts the second column at the top, 60 twips down, and each
    // row is 300 twips lower, so group 99 in the fourth column is 24 rows down; 9348 − 3408 = 5940
    // twips spans two columns.
    EXPECT_EQ(TwipsOf(picker->groupLabel(25)), QRect(3408, 60, 2448, 288));
    // Group 30 is row 5 of the second column, y = 60 + 5 × 300 = 1560; its hotkey sits 360 twips
    // left of the column's labels, at 3048.
    EXPECT_EQ(TwipsOf(picker->hotkey(30)), QRect(3048, 1560, 348, 288));
    EXPECT_EQ(TwipsOf(picker->groupLabel(99)), QRect(9348, 60 + 300 * 24, 2448, 288));

    EXPECT_EQ(picker->groupLabel(0)->text(), "Friends");
    EXPECT_TRUE(picker->groupLabel(0)->font().bold());
    EXPECT_EQ(picker->groupLabel(6)->text(), "Work");
    EXPECT_TRUE(picker->groupLabel(6)->font().italic());
    // Work's colour 0x0000FFFF shows as QColor(255, 255, 0): the stored value keeps red in its low
    // byte.
    EXPECT_EQ(picker->groupLabel(6)->palette().color(QPalette::Window), QColor(255, 255, 0));
    // Blank names: "Untitled Group" only for a displayed group.
    EXPECT_EQ(picker->groupLabel(2)->text(), "Untitled Group");
    // Group 40 is shown in no column, so its blank name stays blank while it keeps its colour.
    EXPECT_EQ(picker->groupLabel(40)->text(), "");
    EXPECT_EQ(picker->groupLabel(40)->palette().color(QPalette::Window), QColor(0xC0, 0xFF, 0xC0));

    // Pointer k marks column k + 1: right edges flush, 60 twips above.
    const int shown[] = {0, 6, 2};
    // For k = 1, group 6's label gives the pointer's left edge as the label's right edge + 1 −
    // 576, and its top 60 twips above the label.
    for (int k = 0; k < 3; ++k) {
        const QRect item = GroupPicker::groupLabelTwips(shown[k]);
        EXPECT_EQ(TwipsOf(picker->pointerLabel(k)),
                  QRect(item.right() + 1 - 576, item.top() - 60, 576, 384));
    }
    // otherGroups lists the groups of columns 1 and 3; nothing is chosen until a click.
    EXPECT_EQ(picker->otherGroups, (std::array<int, 2>{0, 2}));
    EXPECT_EQ(picker->chosenGroup(), std::nullopt);
}

TEST_F(PickGroupTest, HoverHighlightsAndExplains) {
    open();
    const QColor highlight =
        QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // Group 40 is free: it highlights and invites a click.
    hover(40);
    EXPECT_EQ(picker->helpLabel->text(), "Click to select");
    EXPECT_EQ(picker->groupLabel(40)->palette().color(QPalette::Window), highlight);
    // Group 0 is column 1's: it is not highlighted and may only be moved; leaving group 40
    // restores its own colour.
    hover(0);
    EXPECT_EQ(picker->helpLabel->text(), "Already displayed in another column. - Drag to move.");
    EXPECT_NE(picker->groupLabel(0)->palette().color(QPalette::Window), highlight);
    EXPECT_EQ(picker->groupLabel(40)->palette().color(QPalette::Window), QColor(0xC0, 0xFF, 0xC0));
    // Group 6 is the group of the picker's own column: it can be clicked or dragged.
    hover(6);
    EXPECT_EQ(picker->helpLabel->text(), "Click to select - Drag to move");
    // Over a hotkey the help line clears.
    QTest::mouseMove(picker->hotkey(6), QPoint(2, 2));
    EXPECT_EQ(picker->helpLabel->text(), "");
}

TEST_F(PickGroupTest, ChoosingAndRefusing) {
    open();
    // Group 0 shows in another column, so the click is refused and the picker stays open with no
    // choice.
    QTest::mouseClick(picker->groupLabel(0), Qt::LeftButton, {}, At(300, 100)); // another column's
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->chosenGroup(), std::nullopt);
    // A free group closes the picker and becomes the choice.
    QTest::mouseClick(picker->groupLabel(40), Qt::LeftButton, {}, At(300, 100));
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->chosenGroup(), 40);

    open();
    // Cancel closes with no choice.
    QTest::mouseClick(picker->cancelButton, Qt::LeftButton);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->chosenGroup(), std::nullopt);
}

TEST_F(PickGroupTest, MovingADisplayedGroupTakesItsFilesNameAndPointer) {
    QByteArray contacts;
    for (int i = 0; i < 30; ++i) contacts += BlankContact().toBytes();
    // Thirty blank contacts make up group 6's file.
    WriteBytes(data("Group6.dat"), contacts);
    WriteBytes(data("Group6.4"), "notes");
    // Group60.4 starts with the same "Group6" text and must survive the move untouched.
    WriteBytes(data("Group60.4"), "not mine");
    open();
    drag(6, 45, -1); // 3 pixels = 45 twips: no drag, and so no move
    EXPECT_EQ(picker->groupLabel(6)->text(), "Work");
    // Dragging column 2's group 6 onto group 12 moves its data file, its .4 file, its name record
    // and Column2Group in Dial.ini to 12, and leaves slot 6 blank.
    drag(6, 60, 12); // 4 pixels = 60 twips
    EXPECT_EQ(picker->groupLabel(12)->text(), "Work");
    EXPECT_TRUE(picker->groupLabel(12)->font().italic());
    EXPECT_EQ(picker->groupLabel(6)->text(), "");
    EXPECT_EQ(ReadBytes(data("Group12.dat")), contacts);
    EXPECT_EQ(ReadBytes(data("Group12.4")), QByteArray("notes"));
    EXPECT_FALSE(QFileInfo::exists(data("Group6.dat")));
    EXPECT_EQ(ReadBytes(data("Group60.4")), QByteArray("not mine"));
    const QByteArray names = ReadBytes(data("Groupnames.dat"));
    EXPECT_EQ(names.mid(12 * 68, 68), NameRecord("Work", 0, 1, 0x0000FFFF));
    EXPECT_EQ(names.mid(6 * 68, 68), BlankGroupName().toBytes());
    EXPECT_EQ(SettingsRecord::fromBytes(ReadBytes(data("Dial.ini"))).Column2Group, 12);
    const QRect item = GroupPicker::groupLabelTwips(12);
    // Column 2's pointer follows the group to item 12, in the same place relative to the label.
    EXPECT_EQ(TwipsOf(picker->pointerLabel(1)).topLeft(),
              QPoint(item.right() + 1 - 576, item.top() - 60));
    // Closing afterwards returns nothing and keeps the move.
    picker->cancel();
    EXPECT_EQ(picker->chosenGroup(), std::nullopt);
}

TEST_F(PickGroupTest, AnUnnamedGroupThatKeepsContactsIsNotADropTarget) {
    QByteArray kept;
    for (int i = 0; i < 30; ++i) kept += BlankContact().toBytes();
    ContactRecord r = BlankContact();
    r.Name = MakeField("Somebody");
    // The first contact record, 4784 bytes, is replaced by one with a name, so group 40 keeps a
    // contact although its name is blank.
    kept.replace(0, 4784, r.toBytes());
    WriteBytes(data("Group40.dat"), kept);
    open();
    // 80 twips is past the drag threshold, so this is a real drop; onto group 40 it is refused
    // with one alert, nothing moves and column 2 stays on group 6.
    drag(6, 80, 40);
    EXPECT_EQ(picker->groupLabel(40)->text(), "");
    EXPECT_EQ(picker->groupLabel(6)->text(), "Work");
    EXPECT_EQ(ReadBytes(data("Group40.dat")), kept);
    EXPECT_EQ(app().Settings.Column2Group, 6);
    EXPECT_EQ(platform.sound.alerts, 1);
}
