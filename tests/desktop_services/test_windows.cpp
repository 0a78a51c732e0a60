// Finding, activating and raising windows on a real X server.
#include "Desktop.h"
#include "platform/linux/X11Desktop.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::desktop;

namespace {

class WindowsTest : public ::testing::Test {
  protected:
    // The real window service, talking to the X server that the tests run on.
    LinuxWindows windows;

    // Puts a window of this program up on the screen.
    static void showOwn(QWidget& w, const QString& title) {
        w.setWindowTitle(title);
        w.setGeometry(200, 150, 300, 200);
        w.show();
        // Exposed means mapped and drawn, so the window manager has the window before the test
        // goes on.
        ASSERT_TRUE(WaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
    }
};

TEST_F(WindowsTest, FindByTitleSeesEveryProgramsWindowsMappedOrNot) {
    Witness shown(UniqueTitle("shown"));
    Witness hidden(UniqueTitle("hidden"), {QStringLiteral("--hidden")});
    // A hidden witness shows its window and then hides it, so the window must be unmapped before
    // the search counts as finding an unmapped window.
    ASSERT_TRUE(WaitFor([&] { return MapState(hidden.id()) == QLatin1String("IsUnMapped"); }));
    ASSERT_EQ(MapState(shown.id()), QLatin1String("IsViewable"));
    QWidget own; // created, never shown
    own.setWindowTitle(UniqueTitle("own"));
    // winId() makes the native window without mapping it.
    own.winId();

    struct Case {
        const char* what;
        QString title;
        WindowId expected;
    };
    // Every variation of this title below must miss: the match is exact and case-sensitive, and an
    // empty title finds nothing.
    const QString near = shown.title();
    const std::vector<Case> cases = {
        {"another program's window in a window manager frame", near, shown.id()},
        {"another program's hidden window", hidden.title(), hidden.id()},
        {"this program's unmapped window", own.windowTitle(), own.winId()},
        {"a title with a character more", near + QLatin1Char(' '), 0},
        {"a title with a character less", near.chopped(1), 0},
        {"a title differing in case", near.toUpper(), 0},
        {"an empty title", QString(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(windows.findByTitle(c.title), c.expected) << c.what;
}

TEST_F(WindowsTest, FindByTitleSeesATitleJustSet) {
    QWidget own;
    showOwn(own, UniqueTitle("before"));
    // The new title has non-ASCII characters, and the search runs right after setWindowTitle with
    // no wait.
    const QString renamed = UniqueTitle("after") + QStringLiteral(" \u00e9t\u00e9 \u2013 \u4e2d");
    own.setWindowTitle(renamed);
    EXPECT_EQ(windows.findByTitle(renamed), own.winId());
}

TEST_F(WindowsTest, AskToShowNormalReachesAHiddenCopy) {
    Witness copy(UniqueTitle("copy"), {QStringLiteral("--hidden")});
    ASSERT_TRUE(WaitFor([&] { return MapState(copy.id()) == QLatin1String("IsUnMapped"); }));
    // The copy answers by logging show and then asking for the foreground; both are checked below
    // in that order.
    windows.askToShowNormal(windows.findByTitle(copy.title()));
    EXPECT_TRUE(WaitFor([&] { return copy.logged(QStringLiteral("show")); }));
    EXPECT_TRUE(WaitFor([&] { return windows.foreground() == copy.id(); }))
        << "the copy did not come to the front";

    // This program's own hidden window gets the request the same way.
    int requests = 0;
    // For this program's own window, the request arrives at this callback instead of in a log.
    windows.showRequested = [&] { ++requests; };
    QWidget own;
    own.setWindowTitle(UniqueTitle("own"));
    // own is never shown; only its native window exists.
    windows.askToShowNormal(own.winId());
    EXPECT_TRUE(WaitFor([&] { return requests == 1; }));
}

TEST_F(WindowsTest, ForegroundFollowsTheActiveWindow) {
    Witness other(UniqueTitle("other"));
    QWidget own;
    showOwn(own, UniqueTitle("own"));
    other.activate();
    // activate() uses --sync, so the foreground can be checked without waiting.
    EXPECT_EQ(windows.foreground(), other.id());
    Xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(own.winId())});
    EXPECT_EQ(windows.foreground(), own.winId());
}

TEST_F(WindowsTest, SetForegroundReturnsWithTheWindowActive) {
    Witness other(UniqueTitle("other"));
    QWidget own;
    showOwn(own, UniqueTitle("own"));
    other.activate();
    ASSERT_EQ(windows.foreground(), other.id());

    windows.setForeground(&own);
    // Checked at once with no wait, and confirmed by xdotool's own view of the active window.
    EXPECT_EQ(windows.foreground(), own.winId());
    EXPECT_EQ(Xdotool({QStringLiteral("getactivewindow")}).trimmed().toULongLong(), own.winId());
}

TEST_F(WindowsTest, SetTopmostTogglesAboveWithoutMovingOrActivating) {
    Witness other(UniqueTitle("other"));
    QWidget own;
    showOwn(own, UniqueTitle("own"));
    other.activate();
    // Position and size before any change, to show that toggling above does not move the window.
    const QString where = Geometry(own.winId());
    const auto above = [&] {
        return WmState(own.winId()).contains(QLatin1String("_NET_WM_STATE_ABOVE"));
    };

    windows.setTopmost(&own, true);
    EXPECT_TRUE(WaitFor(above));
    windows.setTopmost(&own, false);
    EXPECT_TRUE(WaitFor([&] { return !above(); }));
    EXPECT_EQ(Geometry(own.winId()), where);
    // Still the other program's window: setting topmost did not activate this one.
    EXPECT_EQ(windows.foreground(), other.id());
    // idOf must give the same X window that winId() gave, so the toggle did not replace the native
    // window.
    EXPECT_EQ(own.winId(), windows.idOf(&own)) << "the X window was made anew";
}

TEST_F(WindowsTest, SetTopmostOnAHiddenWindowHoldsWhenItIsShown) {
    QWidget own;
    own.setWindowTitle(UniqueTitle("own"));
    // The native window exists before setTopmost, though it is not shown yet.
    const WindowId id = own.winId();
    windows.setTopmost(&own, true);
    showOwn(own, own.windowTitle());
    EXPECT_TRUE(
        WaitFor([&] { return WmState(id).contains(QLatin1String("_NET_WM_STATE_ABOVE")); }));
    // Showing the window did not replace its native window.
    EXPECT_EQ(own.winId(), id);
}

} // namespace
