// The dialling window DiallingWindow on the offscreen platform: its layout, what
// it reads, and the two ways it closes.
#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/comms/DiallingWindow.h"
#include "support/Fixtures.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace tw;
using namespace tw::test;

namespace {

// Checks DiallingWindow built straight from its constructor, without the board: its caption, its
// number label, its layout in twips and its centring on the screen, and how it ends. Modal runs go
// through platform.dialogs.runModal, whose queued script acts while the window is up and sees its
// live state. The close box ends the window with closeRequested set and Rejected. The single-shot
// timer ends it with Accepted. Escape ends it in neither way. kPatienceMs bounds how long the
// timer test waits for the window to close itself.
constexpr int kPatienceMs = 5000;

class PhoneFormTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        // The caption is read from app().AppTitle, so it is set before any window is built.
        app().AppTitle = QStringLiteral(" Tarnwick Contacts");
    }
};

} // namespace

TEST_F(PhoneFormTest, ShowsTheNumberItIsGiven) {
    // The number follows the prefix exactly as given, with commas, # and * kept.
    DiallingWindow form(QStringLiteral("0123,456#*"));
    EXPECT_EQ(form.windowTitle(), " Tarnwick Contacts");
    EXPECT_EQ(form.Label1->text(), "Dialing.....0123,456#*");
    EXPECT_FALSE(form.closeRequested);
    EXPECT_FALSE(form.windowIcon().isNull());

    // An empty number leaves only the prefix.
    DiallingWindow empty{QString()};
    EXPECT_EQ(empty.Label1->text(), "Dialing.....");
}

TEST_F(PhoneFormTest, LayoutInTwips) {
    DiallingWindow form{QString()};
    EXPECT_EQ(form.size(), QSize(PxX(5820), PxY(684)));
    EXPECT_EQ(TwipsOf(form.Label1), QRect(108, 144, 5520, 444));
    EXPECT_EQ(form.Label1->geometry(), QRect(PxX(108), PxY(144), PxX(5520), PxY(444)));
    EXPECT_TRUE(form.Label1->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_EQ(form.Label1->font().pointSize(), 8);
    EXPECT_EQ(form.holdfocus->objectName(), "holdfocus");
    EXPECT_EQ(TwipsOf(form.holdfocus).size(), QSize(156, 156));
    // holdfocus is 156 twips square but lies outside the client rect, so it can hold focus without
    // being seen.
    EXPECT_FALSE(form.rect().intersects(form.holdfocus->geometry()));
    const Qt::WindowFlags f = form.windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    // Centred on the screen (the test screen: 15360 x 11520 twips).
    EXPECT_EQ(form.pos(), QPoint(PxX((15360 - 5820) / 2), PxY((11520 - 684) / 2)));
}

TEST_F(PhoneFormTest, ClosesAtOnceOnItsCloseBox) {
    DiallingWindow form{QString()};
    bool focusOnHoldfocus = false;
    bool closed = false;
    platform.dialogs.scripts.push_back([&](QDialog&) {
        focusOnHoldfocus = form.focusWidget() == form.holdfocus;
        // The close timer runs while the window is shown.
        EXPECT_TRUE(form.closeTimer->isActive());
        form.close();
        closed = !form.isVisible();
        return 0;
    });
    const int result = platform.dialogs.runModal(form);
    EXPECT_TRUE(focusOnHoldfocus);
    EXPECT_TRUE(closed);
    // The close box sets closeRequested, ends with Rejected and stops the timer.
    EXPECT_TRUE(form.closeRequested);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(form.closeTimer->isActive());
}

TEST_F(PhoneFormTest, ClosesByItsTimerWithTheInterfaceIdle) {
    DiallingWindow defaults{QString()};
    // The default interval is kDialingWindowMs, pinned here at 15000 ms.
    EXPECT_EQ(defaults.closeTimer->interval(), kDialingWindowMs);
    EXPECT_EQ(kDialingWindowMs, 15000);
    EXPECT_TRUE(defaults.closeTimer->isSingleShot());
    EXPECT_FALSE(defaults.closeTimer->isActive()); // runs once shown

    // A window of 100 ms, shown through the dialogs as DialNumber shows it.
    DiallingWindow form(QString(), nullptr, 100);
    bool closedByItself = false;
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        // qWaitFor spins the event loop so the 100 ms timer, set by the third constructor
        // argument, can fire; it gives up after kPatienceMs.
        closedByItself = QTest::qWaitFor([&d] { return !d.isVisible(); }, kPatienceMs);
        return 0;
    });
    platform.dialogs.runModal(form);
    EXPECT_TRUE(closedByItself);
    EXPECT_FALSE(form.closeRequested);
    // A timer close ends with Accepted and leaves closeRequested false, unlike the close box.
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PhoneFormTest, EscapeDoesNotCloseIt) {
    DiallingWindow form{QString()};
    bool stillOpen = false;
    platform.dialogs.scripts.push_back([&](QDialog& d) {
        // Escape goes both to holdfocus, which has focus while the window is shown, and to the
        // window itself.
        QTest::keyClick(form.holdfocus, Qt::Key_Escape);
        QTest::keyClick(&form, Qt::Key_Escape);
        stillOpen = d.isVisible();
        // Closed here so that runModal returns.
        form.close();
        return 0;
    });
    platform.dialogs.runModal(form);
    EXPECT_TRUE(stillOpen);
}
