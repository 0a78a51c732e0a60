// The tray icon in a real tray host (trayer), clicked with xdotool.
#include "Desktop.h"
#include "platform/linux/LinuxTrayIcon.h"

#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tw;
using namespace tw::desktop;

namespace {

// Every window inside trayer's windows: the icons embedded in it, with the
// sockets that hold them.
QStringList TrayWindows() {
    // Matches a child line of xwininfo -tree: an indented hex id, then, after the name, a WxH+
    // geometry.
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) .*\\d+x\\d+\\+"));
    QStringList ids;
    const QStringList trays =
        Xdotool({QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")})
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& tray : trays) {
        const QString tree = Tool(QStringLiteral("xwininfo"),
                                  {QStringLiteral("-id"), tray, QStringLiteral("-tree")});
        for (const QString& line : tree.split('\n')) {
            const auto m = child.match(line);
            if (m.hasMatch()) ids << m.captured(1);
        }
    }
    return ids;
}

TEST(TrayIcon, ClicksArriveAsCodesUntilTheIconIsRemoved) {
    // The windows already in the tray, so the icon is the window that appears afterwards.
    const QStringList before = TrayWindows();
    LinuxTrayIcon tray;
    std::vector<int> codes;
    tray.event = [&](int code) { codes.push_back(code); };
    QPixmap picture(22, 22);
    picture.fill(Qt::darkGreen);
    tray.add(QIcon(picture), QStringLiteral("Tarnwick"));
    EXPECT_TRUE(tray.isShown());

    // Only an icon the tray has embedded, and so mapped, takes clicks.
    QString icon;
    ASSERT_TRUE(WaitFor([&] {
        for (const QString& w : TrayWindows())
            if (!before.contains(w)) icon = w;
        // xwininfo prints ids in hex, hence base 16.
        return !icon.isEmpty() && MapState(icon.toULongLong(nullptr, 16)) == "IsViewable";
    })) << "no icon appeared in the tray";

    // The test expects button 1 to arrive as code 514 and button 3 as 517, with one code per
    // click.
    for (const auto& [button, code] : {std::pair{"1", 514}, std::pair{"3", 517}}) {
        codes.clear();
        // 11, 11 is the middle of the 22-pixel icon.
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), icon,
                 QStringLiteral("11"), QStringLiteral("11"), QStringLiteral("click"),
                 QLatin1String(button)});
        EXPECT_TRUE(WaitFor([&] { return !codes.empty(); })) << "button " << button;
        EXPECT_EQ(codes, std::vector<int>{code}) << "button " << button;
    }

    tray.remove();
    EXPECT_FALSE(tray.isShown());
    // Removal shows as the icon's window leaving the tray.
    EXPECT_TRUE(WaitFor([&] { return !TrayWindows().contains(icon); }));
}

} // namespace
