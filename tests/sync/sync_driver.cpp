// One sync of a data folder in a process of its own, for the tests that kill
// a sync part way: tw_sync_driver FOLDER SETTINGS-FILE, the password on
// standard input. With TW_TEST_KILL_AT_ANSWER=N the process kills itself
// (SIGKILL, as kill -9 would) as the Nth answer of the server arrives, before
// it is acted on. Prints the report; exit 0 when the sync completed.
#include "storage/SyncSettings.h"
#include "support/TestPlatform.h"
#include "sync/SyncEngine.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tw::TestPlatform platform;
    if (argc != 3) {
        std::fputs("usage: tw_sync_driver FOLDER SETTINGS-FILE < password\n", stderr);
        return 2;
    }
    const int killAt = qEnvironmentVariableIntValue("TW_TEST_KILL_AT_ANSWER");
    if (killAt > 0)
        tw::dav::SetAnswerHook([killAt](int n) {
            if (n == killAt) std::raise(SIGKILL);
        });
    const auto settings = tw::ReadSyncSettings(QString::fromLocal8Bit(argv[2]));
    if (!settings) return 2;
    QTextStream in(stdin);
    const QString password = in.readLine();
    const tw::SyncReport r =
        tw::SyncDataFolder(QString::fromLocal8Bit(argv[1]), *settings, password);
    for (const QString& l : r.lines) std::printf("%s\n", l.toUtf8().constData());
    for (const QString& l : r.problems) std::fprintf(stderr, "%s\n", l.toUtf8().constData());
    return r.ok() ? 0 : 1;
}
