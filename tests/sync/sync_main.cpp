// The sync tests' main. With TW_DAV_ENV_FILE, the server's settings come from
// that file (the `export NAME=VALUE ...` line a server script prints, written
// by the ctest fixture that started the server) instead of the environment:
// one binary runs against Radicale and against Xandikos. An empty or missing
// file means no server.
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void LoadDavEnvFile(const QString& path) {
    for (const char* name : {"TW_DAV_URL", "TW_DAV_USER", "TW_DAV_PASSWORD", "TW_DAV_NO_AUTH",
                             "TW_DAV_NO_UID_CONFLICT", "TW_DAV_PID", "TW_DAV_DIR"})
        qunsetenv(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.read(64 * 1024);
    file.close();
    for (const QByteArray& word : text.simplified().split(' ')) {
        const qsizetype eq = word.indexOf('=');
        if (eq <= 0 || !word.startsWith("TW_DAV_")) continue;
        qputenv(word.left(eq).constData(), word.mid(eq + 1));
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsEmpty("TW_DAV_ENV_FILE"))
        LoadDavEnvFile(qEnvironmentVariable("TW_DAV_ENV_FILE"));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
