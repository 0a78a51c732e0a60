// The main window's controls at their places, and the board shown on them.
#include "MainControls.h"
#include "forms/Twips.h"
#include "forms/main/MainWindow.h"
#include "storage/BoardLoad.h"
#include "support/Fixtures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

using namespace tw;
using namespace tw::test;

namespace {

// One designed control: its object name and its rectangle in twips as x, y, width and height.
struct Place {
    const char* name;
    QRect twips;
};

// Every placed control of the window, as designed (before any adjustment).
const Place kPlaces[] = {
    {"Pal1Frame", {36, 36, 2676, 8100}},      {"Pal2Frame", {2736, 36, 2676, 8100}},
    {"Pal3Frame", {5436, 36, 2712, 8100}},    {"Pal1Head", {36, 36, 2568, 336}},
    {"Pal2Head", {36, 36, 2568, 324}},        {"Pal3Head", {36, 36, 2568, 324}},
    {"Pal1(0)", {36, 432, 2568, 240}},        {"Pal2(1)", {36, 684, 2568, 240}},
    {"Pal3(29)", {36, 7740, 2568, 240}},      {"controlsPanel", {8172, 36, 3684, 8076}},
    {"helpPanel", {72, 108, 3504, 2712}},     {"HelpLabel(0)", {108, 36, 3216, 228}},
    {"HelpLabel(1)", {108, 504, 3216, 4116}}, {"minimizeButton", {72, 108, 3504, 2712}},
    {"detailsPane", {72, 2916, 3504, 2460}},  {"detailsName", {72, 36, 3288, 240}},
    {"detailsNumber", {72, 288, 3288, 240}},  {"detailsEmail", {72, 540, 3288, 240}},
    {"detailsNotes", {72, 864, 3288, 1524}},  {"globalChangeButton", {72, 5472, 2352, 372}},
    {"optionsButton", {72, 5940, 1164, 372}}, {"upgradesButton", {1260, 5940, 1164, 372}},
    {"findButton", {2448, 5940, 1140, 372}},  {"Trash", {72, 6408, 3504, 1560}},
    {"trashLabel(0)", {108, 504, 3252, 228}}, {"findPanel", {72, 6372, 3540, 1596}},
    {"findText", {120, 480, 3312, 300}},      {"cancelFindButton", {2220, 900, 1212, 492}},
    {"DialButton", {0, 0, 612, 240}},         {"EmailButton", {0, 0, 612, 240}},
    {"focusSink", {-500, 9285, 192, 84}},
};

// Divides each twips value by the twips per pixel and rounds: 2676 wide is 178 pixels at 15
// (178.4) and 223 at 12.
QRect Pixels(const QRect& t, double tpp) {
    return QRect(qRound(t.x() / tpp), qRound(t.y() / tpp), qRound(t.width() / tpp),
                 qRound(t.height() / tpp));
}

// Makes the main window on demand, so a test can set the screen scale first.
class EditTest : public DataTest {
  protected:
    // Looks a control up by object name; a missing one is reported as a failure with its name and
    // comes back null.
    template <class T = QWidget> T* child(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void make() { window = std::make_unique<MainWindow>(); }
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(EditTest, ControlsStandAtTheirPlaces) {
    // At 1440 twips to the inch, 15 twips per pixel is 96 DPI and 12 is 120 DPI; each scale gets a
    // freshly made window.
    for (double tpp : {15.0, 12.0}) {
        platform.screen.tppX = platform.screen.tppY = tpp;
        make();
        // The window is 11880 by 8184 twips, e.g. 792 by 546 pixels at 15 (545.6 rounded).
        EXPECT_EQ(window->size(), QSize(qRound(11880 / tpp), qRound(8184 / tpp)));
        for (const Place& p : kPlaces) {
            QWidget* w = child(p.name);
            ASSERT_NE(w, nullptr);
            // TwipsOf must give the designed twips at either scale, while the geometry holds the
            // rounded pixels.
            EXPECT_EQ(TwipsOf(w), p.twips) << p.name;
            EXPECT_EQ(w->geometry(), Pixels(p.twips, tpp)) << p.name << " at " << tpp;
        }
    }
    // A few captions, the controls hidden at start, the bold help heading and the parents the
    // labels sit in.
    EXPECT_EQ(child<QLabel>("Pal2Head")->text(), "Group Two");
    EXPECT_EQ(child<QPushButton>("globalChangeButton")->text(), "Number/Address Changes");
    EXPECT_EQ(child<QLabel>("trashLabel(0)")->text(), "Trash");
    EXPECT_TRUE(child("minimizeButton")->isHidden());
    EXPECT_TRUE(child("findPanel")->isHidden());
    EXPECT_TRUE(child("DialButton")->isHidden());
    EXPECT_EQ(child<QLabel>("HelpLabel(0)")->font().bold(), true);
    EXPECT_EQ(child<QLabel>("Pal1(0)")->parentWidget()->objectName(), "Pal1Frame");
    EXPECT_EQ(child<QLabel>("detailsNotes")->parentWidget()->objectName(), "detailsPane");
}

// With small fonts, each slot in all three columns moves by shift[i] twips from its designed top
// of 432 + 252 * i and takes the 7-point Small Fonts face.
TEST_F(EditTest, SmallFontLayoutShiftsSlotsAndHeights) {
    make();
    window->adjustForSmallFonts();
    // Shifts go in 15-twip steps, -30 for the first two slots up to +60 for the last three; slot
    // 29 lands at 432 + 7308 + 60 = 7800 twips, 520 pixels.
    const int shift[30] = {-30, -30, -15, -15, -15, -15, -15, 0,  0,  0,  0,  0,  15, 15, 15,
                           15,  15,  30,  30,  30,  30,  30,  45, 45, 45, 45, 45, 60, 60, 60};
    for (int c = 1; c <= 3; ++c) {
        for (int i = 0; i < 30; ++i) {
            QLabel* s = BoardSlot(*window, c, i);
            EXPECT_EQ(TwipsOf(s), QRect(36, 432 + 252 * i + shift[i], 2568, 240)) << i;
            // Pixels are taken at the fixture's default of 15 twips per pixel; slot 0 at 402 twips
            // is 26.8, so 27.
            EXPECT_EQ(s->y(), qRound((432 + 252 * i + shift[i]) / 15.0));
            EXPECT_EQ(s->font().family(), "Small Fonts");
            EXPECT_EQ(s->font().pointSize(), 7);
        }
    }
    // The details labels, the third frame and the controls panel get new heights too.
    EXPECT_EQ(TwipsOf(Named<QLabel>(*window, "detailsName")).height(), 255);
    EXPECT_EQ(TwipsOf(Named<QLabel>(*window, "detailsEmail")).height(), 255);
    EXPECT_EQ(TwipsOf(Named<QLabel>(*window, "detailsNotes")).height(), 1504);
    EXPECT_EQ(TwipsOf(BoardFrame(*window, 3)).height(), 8120);
    EXPECT_EQ(TwipsOf(Named<QFrame>(*window, "controlsPanel")).height(), 8096);
    EXPECT_EQ(Named<QPushButton>(*window, "DialButton")->font().family(), "Small Fonts");
    EXPECT_EQ(Named<QPushButton>(*window, "EmailButton")->font().pointSize(), 7);
    // The heads keep their places.
    EXPECT_EQ(TwipsOf(BoardHead(*window, 1)), QRect(36, 36, 2568, 336));
}

TEST_F(EditTest, ShowsTheBoardItIsGiven) {
    make();
    LoadBoardOrExit();
    Board& b = board();
    // Colours are stored with red in the low byte: 0x00FF0000 shows as blue (0, 0, 255), and
    // 0x000000FF below shows as red.
    b.head(2) = {"Work", 0x00FF0000, true, true};
    // Each direct change to the board is followed by its notify call before the labels are read.
    b.notifyHead(2);
    // The tag is a string of one NUL character.
    b.slot(1, 4) = {"Anna", QString(QChar(0)), 0x000000FF, kBlack};
    b.notifySlot(1, 4);
    // Slot colours can name the system highlight pair, which the label resolves against the
    // application's active palette.
    b.slot(3, 9) = {"Lit", QString(QChar(0)), kSysHighlight, kSysHighlightText};
    b.notifySlot(3, 9);

    QLabel* h = BoardHead(*window, 2);
    EXPECT_EQ(h->text(), "Work");
    EXPECT_TRUE(h->font().bold());
    EXPECT_TRUE(h->font().italic());
    EXPECT_EQ(h->palette().color(QPalette::Window), QColor(0, 0, 255));
    QLabel* s = BoardSlot(*window, 1, 4);
    EXPECT_EQ(s->text(), "Anna");
    EXPECT_EQ(s->palette().color(QPalette::Window), QColor(255, 0, 0));
    QLabel* lit = BoardSlot(*window, 3, 9);
    EXPECT_EQ(lit->palette().color(QPalette::Window),
              QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(lit->palette().color(QPalette::WindowText),
              QGuiApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
    // A head never set shows "Untitled Group".
    EXPECT_EQ(BoardHead(*window, 1)->text(), "Untitled Group");

    // Text that looks like markup is shown as it is.
    b.slot(1, 5).caption = "<b>Bold</b>";
    b.notifySlot(1, 5);
    // The format must be plain, so a caption like <b>Bold</b> is shown with its brackets.
    EXPECT_EQ(BoardSlot(*window, 1, 5)->textFormat(), Qt::PlainText);
}
