// The alert sound through libcanberra: with a silent sound device, with no
// device and with no sound theme, playing it returns and shows nothing.
#include "support/Fixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tw::test;

TEST(LinuxSound, AlertReturnsQuietlyWhateverTheSoundSetUp) {
    struct Case {
        const char* name;
        QByteArray asoundrc;
        const char* dataDirs; // nullptr: the system's
        bool alsaMayComplain;
    } cases[] = {
        {"a device that swallows the sound", "pcm.!default { type null }\n", nullptr, false},
        {"no sound device", "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n",
         nullptr, true},
        {"no sound theme", "pcm.!default { type null }\n", "/nonexistent", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        WriteBytes(home.filePath(".asoundrc"), c.asoundrc);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("XDG_CONFIG_HOME");
        env.remove("PULSE_SERVER");
        if (c.dataDirs) env.insert("XDG_DATA_DIRS", c.dataDirs);
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(TW_SOUND_PROBE), {});
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
        EXPECT_EQ(probe.readAllStandardOutput(), QByteArray());
        // ALSA's own library reports a missing card on standard error; that
        // is the system's voice, not the program's.
        const QByteArray said = probe.readAllStandardError();
        if (!c.alsaMayComplain) {
            EXPECT_EQ(said, QByteArray());
        }
    }
}
