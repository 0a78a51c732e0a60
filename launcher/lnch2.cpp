// lnch2: opens the mail or web link that Tarnwick Contacts handed over in
// "lnch.dat" with the desktop's default handler (xdg-open), then ends.
//
// Started without arguments. The URL reaches xdg-open as its one argument,
// never through a shell; a URL of any scheme but mailto, http and https is
// refused with a line on standard error.
#include "launcher/LaunchRules.h"
#include "platform/linux/UserDataFolder.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

int Refuse(const QString& why) {
    std::fprintf(stderr, "lnch2: %s\n", why.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char**) {
    if (argc > 1) return Refuse(QStringLiteral("takes no arguments"));
    const QString folder = tw::LinuxUserDataFolder();
    if (folder.isEmpty()) return Refuse(QStringLiteral("no data folder: HOME is not set"));
    const QString path = tw::HandOverPath(folder);
    QString why;
    const std::optional<QString> url = tw::TakeHandOver(path, &why);
    if (!url) return Refuse(path + QStringLiteral(": ") + why);
    if (!tw::LauncherMayOpen(*url))
        return Refuse(QStringLiteral("refused a link that is not mailto:, http: or https:"));

    const QByteArray arg = url->toUtf8();
    char program[] = "xdg-open";
    char* args[] = {program, const_cast<char*>(arg.constData()), nullptr};
    ::execvp(program, args);
    return Refuse(QStringLiteral("cannot start xdg-open: ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
}
