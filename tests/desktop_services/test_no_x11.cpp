// Without X11 (a Wayland session, or any platform but xcb) every service
// answers "nothing", neither crashes nor hangs, and says so once.
#include "Desktop.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

TEST(NoX11, ServicesAnswerNothingAndSaySoOnce) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tw_key_witness"),
                {QStringLiteral("--probe")});
    ASSERT_TRUE(probe.waitForFinished(15000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
              QStringLiteral("find 0 foreground 0"));
    const QString said = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_EQ(said.count(QStringLiteral("not running on X11")), 1) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("no notification area")), 1) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("tarnwick-contacts: ")), 2) << said.toStdString();
}
