#include "platform/linux/UserDataFolder.h"

#include <pwd.h>
#include <unistd.h>

namespace tw {

QString LinuxUserDataFolder() {
    QString folder = qEnvironmentVariable("XDG_DATA_HOME");
    if (!folder.startsWith('/')) {
        QString home = qEnvironmentVariable("HOME");
        if (!home.startsWith('/')) {
            const passwd* pw = ::getpwuid(::geteuid());
            home = pw && pw->pw_dir ? QString::fromLocal8Bit(pw->pw_dir) : QString();
        }
        if (!home.startsWith('/')) return {};
        folder = home + QStringLiteral("/.local/share");
    }
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

} // namespace tw
