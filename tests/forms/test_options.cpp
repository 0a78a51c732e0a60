// The options dialog: loading from the settings, every click stored in
// "Dial.ini" and applied at once, its quick help, and the about box.
#include "BoardFixture.h"
#include "forms/options/AboutBox.h"
#include "forms/options/OptionsDialog.h"
#include "storage/DataPaths.h"
#include "storage/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace tw;
using namespace tw::test;

namespace {

// Exercises OptionsDialog against the board's main window, and the about box. SetUp points the
// private data folder at the test data and the common one at prog/Data/, makes ann an
// administrator and opens the board, so every test starts with a live window. form() builds a
// fresh dialog whose help callback toggles the window's help panel, then shows it. stored()
// rereads Dial.ini, so a test can tell what reached the disk apart from app().Settings in memory.
// click sends a real press at the widget's centre and flushes events before any check.
class OptionsTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        app().PrivateDataFolder = data("");
        app().CommonDataFolder = root + "prog/Data/";
        QDir().mkpath(app().CommonDataFolder);
        app().UserName = "ann";
        app().IsAdministrator = true;
        open();
    }
    std::unique_ptr<OptionsDialog> form() {
        auto f = std::make_unique<OptionsDialog>(window.get(),
                                                 [this](bool on) { window->showHelpPanel(on); });
        f->show();
        QTest::mouseMove(f->okButton, QPoint(1, 1)); // priming move
        return f;
    }
    static void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(w, button, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
    SettingsRecord stored() { return SettingsRecord::fromBytes(ReadBytes(data("Dial.ini"))); }
};

} // namespace

TEST_F(OptionsTest, LoadsEveryRowAsStored) {
    SettingsRecord& s = app().Settings;
    s.HelpOff = 1;
    s.AutoMinimize = 1;
    s.FunctionKey = 7;
    s.EdgeTop = 1;
    s.EdgeRight = 1;
    s.DataLocation = 0;
    s.ModemPort = 3;
    // Only port 3 gets a device name; a port without one shows "No device", as ModemOption[4]
    // proves.
    platform.serial.devices[3] = "/dev/ttyACM0";
    auto f = form();
    EXPECT_TRUE(f->HelpOnOff[1]->isChecked());
    EXPECT_TRUE(f->AutoMinimizeOption[1]->isChecked());
    EXPECT_TRUE(f->FunctionOption[7]->isChecked());
    EXPECT_EQ(f->FunctionOption[7]->text(), "F7");
    EXPECT_TRUE(f->TopOption->isChecked());
    EXPECT_TRUE(f->RightOption->isChecked());
    EXPECT_FALSE(f->LeftOption->isChecked());
    EXPECT_FALSE(f->BottomOption->isChecked());
    EXPECT_TRUE(f->DataOption[0]->isChecked());
    // The private option's caption is built from the UserName set in SetUp.
    EXPECT_EQ(f->DataOption[0]->text(), "ann's Private Data");
    EXPECT_TRUE(f->DataOption[1]->isEnabled());
    EXPECT_TRUE(f->ModemOption[3]->isChecked());
    EXPECT_EQ(f->ModemOption[3]->toolTip(), "/dev/ttyACM0");
    EXPECT_EQ(f->ModemOption[4]->toolTip(), "No device");
    EXPECT_EQ(f->windowTitle(), " Options");
    EXPECT_EQ(f->EdgeFrame->title(), "Actvation - By Screen Edge Button");
    EXPECT_EQ(f->HelponoffText->text(), "Quick Help......................................");
    // The panel stays empty until the mouse reaches a control with help.
    EXPECT_EQ(f->helpLabels[0]->text(), "");
    EXPECT_EQ(f->helpLabels[1]->text(), "");

    // The common data option is enabled only for an administrator, so a new dialog is built to
    // read the changed flag.
    app().IsAdministrator = false;
    auto limited = form();
    EXPECT_FALSE(limited->DataOption[1]->isEnabled());
}

TEST_F(OptionsTest, EveryClickIsStoredAndAppliedAtOnce) {
    auto f = form();
    // Each case names a control, how to read its field from a SettingsRecord, the value expected
    // after one click, and any side effect on the window or the key hook.
    struct Case {
        const char* what;
        std::function<QWidget*()> control;
        std::function<int(const SettingsRecord&)> field;
        int value;
        std::function<void()> effect;
    } cases[] = {
        {"quick help off", [&] { return f->HelpOnOff[1]; },
         [](const SettingsRecord& s) { return int(s.HelpOff); }, 1,
         [&] {
             EXPECT_FALSE(Named<QFrame>(*window, "helpPanel")->isVisible());
             EXPECT_TRUE(Named<QPushButton>(*window, "minimizeButton")->isVisible());
         }},
        {"quick help on", [&] { return f->HelpOnOff[0]; },
         [](const SettingsRecord& s) { return int(s.HelpOff); }, 0,
         [&] {
             EXPECT_TRUE(Named<QFrame>(*window, "helpPanel")->isVisible());
             EXPECT_FALSE(Named<QPushButton>(*window, "minimizeButton")->isVisible());
         }},
        {"minimize after dialing", [&] { return f->AutoMinimizeOption[1]; },
         [](const SettingsRecord& s) { return int(s.AutoMinimize); }, 1, [] {}},
        {"F5", [&] { return f->FunctionOption[5]; },
         [](const SettingsRecord& s) { return int(s.FunctionKey); }, 5,
         [&] {
             // Choosing F5 switches the hook to mode 2, clears each of the twelve codes 113
             // through 124 in turn, then registers 116.
             QStringList expected{"mode 2"};
             for (int k = 113; k <= 124; ++k) expected << QStringLiteral("clear %1").arg(k);
             expected << "key 116";
             EXPECT_EQ(platform.hook.ops, expected);
         }},
        {"no key", [&] { return f->FunctionOption[1]; },
         [](const SettingsRecord& s) { return int(s.FunctionKey); }, 1,
         [&] { EXPECT_EQ(platform.hook.ops, QStringList{"mode 0"}); }},
        {"bottom edge", [&] { return f->BottomOption; },
         [](const SettingsRecord& s) { return int(s.EdgeBottom); }, 1, [] {}},
        {"com 3", [&] { return f->ModemOption[3]; },
         [](const SettingsRecord& s) { return int(s.ModemPort); }, 3, [] {}},
        {"auto-find", [&] { return f->ModemOption[0]; },
         [](const SettingsRecord& s) { return int(s.ModemPort); }, 0, [] {}},
    };
    // Cases run in order on one dialog, so each starts from the state the one before left: quick
    // help goes off before on, and F5 is set before no key.
    for (const Case& c : cases) {
        // Cleared each round so the effect check sees only the ops this click caused.
        platform.hook.ops.clear();
        // Any mouse button selects an option, the right one too.
        click(c.control(), c.what == std::string("com 3") ? Qt::RightButton : Qt::LeftButton);
        // Checked both in memory and in the file: a click is saved at once, not when the dialog
        // closes.
        EXPECT_EQ(c.field(app().Settings), c.value) << c.what;
        EXPECT_EQ(c.field(stored()), c.value) << c.what;
        c.effect();
    }
    // A second click on the box takes the edge off again.
    click(f->BottomOption);
    // The first click came from the bottom-edge case above, so this one clears the field.
    EXPECT_EQ(stored().EdgeBottom, 0);
}

TEST_F(OptionsTest, TheDataLocationReloadsTheSameGroupsFromTheOtherFolder) {
    // put writes the private copy at group 0, row 3; the shared copy, with another caption, goes
    // to the same place in the common folder.
    put(0, 3, SampleContact("Private Ann", "1", ""));
    ContactRecord shared = SampleContact("Shared Bo", "2", "");
    WriteContactOrExit(app().CommonDataFolder, 0, 3, shared);
    // Reloads so the board starts from the private folder before the switch.
    LoadBoardOrExit();
    // Column 1 shows group 0, so slot (1, 3) holds the contact written at group 0, row 3.
    ASSERT_EQ(board().slot(1, 3).caption, "Private Ann");
    auto f = form();
    // The switch sets DataFolder to the common folder and reloads the board in place, keeping each
    // column's group.
    click(f->DataOption[1]);
    EXPECT_EQ(stored().DataLocation, 1);
    EXPECT_EQ(app().DataFolder, app().CommonDataFolder);
    EXPECT_EQ(board().slot(1, 3).caption, "Shared Bo");
    EXPECT_EQ(BoardSlot(*window, 1, 3)->text(), "Shared Bo");
    EXPECT_EQ(app().Settings.Column1Group, 0);
    // The settings file stays in the private folder.
    EXPECT_FALSE(QFileInfo::exists(app().CommonDataFolder + "Dial.ini"));
    // Switching back reloads from the private folder.
    click(f->DataOption[0]);
    EXPECT_EQ(board().slot(1, 3).caption, "Private Ann");
}

TEST_F(OptionsTest, TheHelpPanelFollowsTheRowsAndKeepsItsKey) {
    // The offscreen screen is small: the pointer would find the main window
    // where it overlaps the dialog.
    window->hide();
    auto f = form();
    // Moving onto a row puts its title in helpLabels[0] and its text in helpLabels[1].
    QTest::mouseMove(f->TopOption, QPoint(3, 3));
    EXPECT_EQ(f->helpLabels[0]->text(), "Screen Edge Button");
    // Overwritten by hand to detect whether the next move rewrites the label.
    f->helpLabels[0]->setText("untouched");
    QTest::mouseMove(f->BottomOption, QPoint(3, 3)); // the same key
    // Top and bottom edge share one key, so moving between them leaves the panel untouched.
    EXPECT_EQ(f->helpLabels[0]->text(), "untouched");
    QTest::mouseMove(f->ModemOption[1], QPoint(3, 3));
    EXPECT_EQ(f->helpLabels[0]->text(), "Telephone Modem Com Port");
    EXPECT_TRUE(f->helpLabels[1]->text().contains("lowest com port number. \r\n\r\nIf that"));
    QTest::mouseMove(f->HelponoffText, QPoint(3, 3));
    // The caption label and the help frame use different keys, told apart here by the case of the
    // second word.
    EXPECT_EQ(f->helpLabels[0]->text(), "Quick help");
    QTest::mouseMove(f->helpFrame, QPoint(3, 3));
    EXPECT_EQ(f->helpLabels[0]->text(), "Quick Help");
    // With Shift held the data options leave the panel as it is.
    QMouseEvent shifted(QEvent::MouseMove, QPointF(3, 3),
                        f->DataOption[0]->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                        Qt::ShiftModifier);
    // Sent as a raw event because QTest::mouseMove cannot carry a keyboard modifier.
    QCoreApplication::sendEvent(f->DataOption[0], &shifted);
    EXPECT_EQ(f->helpLabels[0]->text(), "Quick Help");
    // Without Shift the other data option does update the panel.
    QTest::mouseMove(f->DataOption[1], QPoint(4, 4));
    EXPECT_EQ(f->helpLabels[0]->text(), "Contact Data Location");
    // The close button has no help.
    QTest::mouseMove(f->okButton, QPoint(3, 3));
    EXPECT_EQ(f->helpLabels[0]->text(), "Contact Data Location");
}

TEST_F(OptionsTest, EscapeAndCloseEndTheDialogAndKeepEveryChange) {
    // Each way of ending gets a fresh dialog.
    for (const char* how : {"Escape", "Close"}) {
        auto f = form();
        // The change made before closing must stay in Dial.ini whichever way the dialog ends.
        click(f->ModemOption[5]);
        if (std::string(how) == "Escape")
            QTest::keyClick(f.get(), Qt::Key_Escape);
        else
            click(f->okButton);
        EXPECT_FALSE(f->isVisible()) << how;
        EXPECT_EQ(stored().ModemPort, 5) << how;
    }
}

TEST_F(OptionsTest, FrameButtonsKeepThePlainFontAndRowLabelsStandWhereDesigned) {
    auto f = form();
    // The frames' captions are bold; the buttons and boxes in them are not:
    // they are drawn like "Close", in the form's own font.
    const QFont plain = f->okButton->font();
    ASSERT_FALSE(QFontInfo(plain).bold());
    // Each of the four frames must hold at least one button or box.
    for (QGroupBox* frame : {f->FunctionFrame, f->EdgeFrame, f->Usersframe, f->ModemFrame}) {
        EXPECT_TRUE(QFontInfo(frame->font()).bold()) << frame->objectName().toStdString();
        const QList<QAbstractButton*> buttons = frame->findChildren<QAbstractButton*>();
        EXPECT_FALSE(buttons.isEmpty());
        for (QAbstractButton* b : buttons) {
            const std::string name = b->objectName().toStdString();
            EXPECT_FALSE(QFontInfo(b->font()).bold()) << name;
            EXPECT_EQ(QFontInfo(b->font()).family(), QFontInfo(plain).family()) << name;
            EXPECT_EQ(b->font().pointSizeF(), plain.pointSizeF()) << name;
        }
    }
    for (QLabel* label : {f->HelponoffText, f->AutoMinimizeoptionText}) {
        // TwipsOf gives the label's geometry in twips; 15 twips is one pixel at 96 DPI, so the
        // tolerance allows one pixel of rounding.
        const QRect at = TwipsOf(label);
        EXPECT_NEAR(at.left(), 60, 15) << label->objectName().toStdString();
        EXPECT_NEAR(at.top(), 120, 15) << label->objectName().toStdString();
        EXPECT_TRUE(QFontInfo(label->font()).bold());
    }
}

TEST_F(OptionsTest, TheOptionsButtonOpensTheDialog) {
    bool opened = false;
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        opened = dynamic_cast<OptionsDialog*>(&d) != nullptr;
        return 0;
    });
    click(Named<QPushButton>(*window, "optionsButton"));
    EXPECT_TRUE(opened);
}

TEST_F(OptionsTest, TheAboutBoxSitsOverThePanelHandsTheLinkOverAndClosesOnItsKeys) {
    // Feeds the vertical offset checked below: the box sits 345 + 60 twips below the panel's top.
    app().CaptionHeight = 345;
    app().ProgramFolder = root + "prog/";
    // Moving the window makes the expected position depend on it rather than on a default spot.
    window->move(PxX(600), PxY(450));
    // Each case ends the about box one way; only the link starts a process.
    struct Case {
        const char* how;
        std::function<void(AboutBox&)> act;
        bool launches;
    } cases[] = {
        {"link", [](AboutBox& f) { click(f.URLLink, Qt::RightButton); }, true},
        {"Close", [](AboutBox& f) { click(f.okButton); }, false},
        {"Escape", [](AboutBox& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        // Cleared per case so the count below holds only this case's launches.
        platform.processes.started.clear();
        // Given the panel's geometry, the box places itself over the panel.
        AboutBox about(window.get(), Named<QFrame>(*window, "controlsPanel")->geometry());
        about.show();
        EXPECT_EQ(about.windowTitle(), " Tarnwick Contacts") << c.how;
        EXPECT_EQ(about.Label2->text(), "Version 2.06");
        EXPECT_EQ(about.URLLink->text(), "Upgrades Link");
        const QRect panel = Named<QFrame>(*window, "controlsPanel")->geometry();
        // Expected x is the window x plus the panel x plus 90 twips, within one pixel.
        EXPECT_NEAR(TwX(about.x()), TwX(window->x()) + TwX(panel.x()) + 90, 15) << c.how;
        EXPECT_NEAR(TwY(about.y()), TwY(window->y()) + TwY(panel.y()) + 345 + 60, 15) << c.how;
        // F1 means nothing here.
        QTest::keyClick(&about, Qt::Key_F1);
        EXPECT_TRUE(about.isVisible()) << c.how;
        c.act(about);
        EXPECT_FALSE(about.isVisible()) << c.how;
        // An ASSERT, so the index below is never read from an empty list.
        ASSERT_EQ(platform.processes.started.size(), c.launches ? 1u : 0u) << c.how;
        if (c.launches) {
            // The link is handed over by starting lnch2 from the program folder and leaving the
            // address in lnch.dat in the private data folder.
            EXPECT_EQ(platform.processes.started[0].program, root + "prog/lnch2");
            EXPECT_EQ(ReadBytes(data("lnch.dat")), QByteArray(kUpgradesUrl));
        }
    }
    // The panel's button opens it.
    bool opened = false;
    // Returns 0 at once, so only the dialog's type is checked.
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        opened = dynamic_cast<AboutBox*>(&d) != nullptr;
        return 0;
    });
    click(Named<QPushButton>(*window, "upgradesButton"));
    EXPECT_TRUE(opened);
}
