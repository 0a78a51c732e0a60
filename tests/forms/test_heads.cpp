// The column heads: naming a group (left click) and choosing a column's
// group (any other button), through the real dialogs.
#include "BoardFixture.h"
#include "forms/groups/GroupNameDialog.h"
#include "forms/groups/GroupPicker.h"
#include "storage/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>

using namespace tw;
using namespace tw::test;

namespace {

// Drives the board's column heads with real mouse clicks and answers the dialogs they open through
// scripts queued on platform.dialogs, each script acting while the dialog is up and returning its
// result code. HeadTest adds three helpers. nameRecord cuts one 68-byte group record out of
// Groupnames.dat. click presses a head at its middle and flushes events so the handler has
// finished before any check. settingsBytes reads Dial.ini raw. Each test checks both the head on
// screen and the bytes written to disk.
class HeadTest : public BoardTest {
  protected:
    QByteArray nameRecord(int group) {
        return ReadBytes(data("Groupnames.dat")).mid(group * 68, 68);
    }
    void click(int column, Qt::MouseButton button) {
        QTest::mouseClick(BoardHead(*window, column), button, {}, mid(BoardHead(*window, column)));
        QCoreApplication::processEvents();
    }
    QByteArray settingsBytes() { return ReadBytes(data("Dial.ini")); }
};

} // namespace

TEST_F(HeadTest, LeftClickNamesAndStylesTheGroup) {
    open();
    platform.dialogs.scripts.push_back([](QDialog& d) {
        auto& form = dynamic_cast<GroupNameDialog&>(d);
        EXPECT_EQ(form.notesBox->text(), "Untitled Group");
        // The leading spaces stay in the stored name but not on the head, as the checks below
        // show.
        form.notesBox->setText("  Family");
        form.boldCheck->setChecked(true);
        form.ColorOption[3]->click();
        form.confirm();
        return int(QDialog::Accepted);
    });
    click(2, Qt::LeftButton);
    QLabel* head = BoardHead(*window, 2);
    EXPECT_EQ(head->text(), "Family");
    EXPECT_TRUE(head->font().bold());
    EXPECT_FALSE(head->font().italic());
    EXPECT_EQ(head->palette().color(QPalette::Window), QColor(0xC0, 0xFF, 0xC0));
    // The record holds the name field, a bold flag of 1, an italic flag of 0, then the colour as a
    // little-endian 32-bit value; ColorOption[3] must give 0x00C0FFC0. Record 1 is read because
    // column 2 shows group 1.
    EXPECT_EQ(nameRecord(1), Field("  Family") + Le16(1) + Le16(0) + Le32(0x00C0FFC0));
    // No dialog opened without a script to answer it.
    EXPECT_TRUE(platform.dialogs.unanswered.isEmpty());
}

TEST_F(HeadTest, ClosingTheNameDialogStoresTheHeadAsShown) {
    open();
    platform.dialogs.scripts.push_back([](QDialog& d) {
        dynamic_cast<GroupNameDialog&>(d).notesBox->setText("ignored");
        d.close();
        return int(QDialog::Rejected);
    });
    click(1, Qt::LeftButton);
    EXPECT_EQ(BoardHead(*window, 1)->text(), "Untitled Group");
    // The placeholder becomes the stored name; colour and style stay.
    EXPECT_EQ(nameRecord(0), Field("Untitled Group") + Le16(0) + Le16(0) + Le32(0x00FFFFFF));
}

TEST_F(HeadTest, RightClickChoosesAnotherGroupForTheColumn) {
    // Group 40 is written before open() so the board loads it; its second flag is set, which is
    // what makes the head italic below.
    QByteArray names = ReadBytes(data("Groupnames.dat"));
    names.replace(40 * 68, 68, Field("Club") + Le16(0) + Le16(1) + Le32(0x0000FFFF));
    WriteBytes(data("Groupnames.dat"), names);
    put(40, 3, SampleContact("Member", "1", ""));
    open();
    bool hiddenMeanwhile = false;
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        auto& picker = dynamic_cast<GroupPicker&>(d);
        // Read inside the script, so it sees the window's state while the picker is up.
        hiddenMeanwhile = !window->isVisible();
        EXPECT_EQ(picker.windowTitle(), " Tarnwick Contacts - Choose group for column 3");
        picker.groupClicked(40);
        return int(QDialog::Accepted);
    });
    click(3, Qt::RightButton);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(BoardHead(*window, 3)->text(), "Club");
    EXPECT_TRUE(BoardHead(*window, 3)->font().italic());
    EXPECT_EQ(BoardSlot(*window, 3, 3)->text(), "Member");
    EXPECT_EQ(SettingsRecord::fromBytes(settingsBytes()).Column3Group, 40);
}

TEST_F(HeadTest, RightClickClosedWithoutAChoiceChangesNothing) {
    open();
    // Writes Dial.ini first so there is a file to compare byte for byte.
    SaveSettingsOrExit();
    const QByteArray before = settingsBytes();
    platform.dialogs.scripts.push_back([](QDialog& d) {
        dynamic_cast<GroupPicker&>(d).cancel();
        return int(QDialog::Rejected);
    });
    click(2, Qt::RightButton);
    EXPECT_EQ(settingsBytes(), before);
    // Column 2 keeps its default group 1.
    EXPECT_EQ(app().Settings.Column2Group, 1);
    EXPECT_EQ(BoardHead(*window, 2)->text(), "Untitled Group");
    EXPECT_TRUE(window->isVisible());
}
