// The start-up sequence with the test platform: folders, files, the window.
#include "MainControls.h"
#include "app/StartUp.h"
#include "forms/Twips.h"
#include "forms/main/MainWindow.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using namespace tw;
using namespace tw::test;

namespace {

// Fixture that runs Main against the test platform; the folder helpers give the paths under the
// DataTest root where start-up should put the settings and the data files.
class StartUpTest : public DataTest {
  protected:
    QString privateFolder() const {
        return root + "appdata/Tarnwick Software/TarnwickContacts_Data/";
    }
    QString commonFolder() const { return root + "prog/Data/"; }
    QString iniPath() const { return privateFolder() + "Dial.ini"; }
    // Writes a settings file before Main runs, so the start behaves as a later start; the private
    // folder is made first so the file can be written there.
    void storeSettings(const SettingsRecord& s) {
        QDir().mkpath(privateFolder());
        WriteBytes(iniPath(), s.toBytes());
    }
    // Settings as an earlier run could leave them: a window position in twips, groups 1 and 2 for
    // columns 2 and 3, and function key 5.
    static SettingsRecord Later() {
        SettingsRecord s;
        s.WindowTop = 1500;
        s.WindowLeft = 3000;
        s.Column2Group = 1;
        s.Column3Group = 2;
        s.FunctionKey = 5;
        return s;
    }
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(StartUpTest, FirstStartAsAdministratorCreatesEverythingAndCentres) {
    platform.env.admin = true;
    // 12000 twips each way, which at 15 twips a pixel is the 800 by 800 pixel screen the centring
    // check uses.
    platform.screen.width = 800 * 15;
    platform.screen.height = 800 * 15;
    window = Main();

    const QByteArray ini =
        QByteArray(12, '\0') + Le16(1) + Le16(2) + QByteArray(18, '\0') + Le16(1);
    EXPECT_EQ(ReadBytes(iniPath()), ini);
    EXPECT_EQ(ReadBytes(commonFolder() + "Groupnames.dat").size(), 6800);
    for (const char* f : {"Group0.dat", "Group1.dat", "Group2.dat"})
        EXPECT_EQ(ReadBytes(commonFolder() + f).size(), 30 * 4784) << f;
    EXPECT_FALSE(QFileInfo::exists(privateFolder() + "Groupnames.dat"));
    EXPECT_FALSE(QFileInfo::exists(privateFolder() + "Ver.inf"));

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(),
              " Tarnwick Contacts" + QString(10, ' ') + "Sunday  1st Feb 04   00:05");
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(BoardHead(*window, c)->text(), "Untitled Group");
    // With HelpOff unset the help panel shows and the minimize button is hidden; the HelpOff test
    // checks the reverse.
    EXPECT_TRUE(Named<QFrame>(*window, "helpPanel")->isVisibleTo(window.get()));
    EXPECT_FALSE(Named<QPushButton>(*window, "minimizeButton")->isVisibleTo(window.get()));
    // Centred on the screen of 800 x 800 pixels, frame included.
    const QRect frame = window->frameGeometry();
    EXPECT_EQ(window->pos(), QPoint((800 - frame.width()) / 2, (800 - frame.height()) / 2));
    // Step 12 ran: 15 twips a pixel.
    EXPECT_EQ(TwipsOf(BoardSlot(*window, 1, 0)).y(), 402);
    EXPECT_EQ(platform.hook.ops, QStringList{"mode 0"});
}

TEST_F(StartUpTest, OrdinaryUserKeepsDataPrivate) {
    platform.env.admin = false;
    window = Main();
    // Without administrator rights the data stays private: DataLocation 0, the files in the
    // private folder, and that folder at mode 0700.
    EXPECT_EQ(SettingsRecord::fromBytes(ReadBytes(iniPath())).DataLocation, 0);
    EXPECT_EQ(app().DataFolder, privateFolder());
    EXPECT_EQ(ReadBytes(privateFolder() + "Group1.dat").size(), 30 * 4784);
    EXPECT_FALSE(QFileInfo::exists(commonFolder() + "Group1.dat"));
    EXPECT_EQ(FileMode(privateFolder()), 0700);
    // The serial port looks for its links to devices there too.
    EXPECT_EQ(platform.serial.privateFolder, privateFolder());
}

TEST_F(StartUpTest, LaterStartIsPlacedAndWaitsMinimised) {
    platform.env.admin = true;
    storeSettings(Later());
    window = Main();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isMinimizedToTray());
    // WindowLeft 3000 and WindowTop 1500 twips at 15 twips a pixel give 200 and 100 pixels.
    EXPECT_EQ(window->pos(), QPoint(200, 100));
    // Expected hook sequence: mode 2, the twelve codes 113 to 124 cleared in order, then key 116
    // for FunctionKey 5.
    QStringList watch{"mode 2"};
    for (int c = 113; c <= 124; ++c) watch << QStringLiteral("clear %1").arg(c);
    watch << "key 116";
    EXPECT_EQ(platform.hook.ops, watch);
}

TEST_F(StartUpTest, QuickHelpOffShowsTheMinimizeButton) {
    SettingsRecord s = Later();
    s.HelpOff = 1;
    storeSettings(s);
    window = Main();
    EXPECT_TRUE(Named<QPushButton>(*window, "minimizeButton")->isVisibleTo(window.get()));
    EXPECT_FALSE(Named<QFrame>(*window, "helpPanel")->isVisibleTo(window.get()));
}

TEST_F(StartUpTest, OtherScreenScalesKeepTheDesignedLayout) {
    platform.screen.tppX = platform.screen.tppY = 12;
    window = Main();
    // At 12 twips a pixel the first slot of column 1 sits at 432 twips rather than 402, and the
    // last slot of column 3 at 7740.
    EXPECT_EQ(TwipsOf(BoardSlot(*window, 1, 0)).y(), 432);
    EXPECT_EQ(TwipsOf(BoardSlot(*window, 3, 29)).y(), 7740);
    EXPECT_NE(BoardSlot(*window, 1, 0)->font().family(), "Small Fonts");
}

TEST_F(StartUpTest, NewerSystemEndsBeforeAnyWindow) {
    platform.env.version = {6, 0};
    // Main throws before returning, so the assignment never happens and window stays null; no
    // settings, no Ver.inf and no message appear.
    EXPECT_THROW(window = Main(), ProgramEnded);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(QFileInfo::exists(privateFolder() + "Ver.inf"));
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
    EXPECT_TRUE(platform.dialogs.messages.empty());
}
