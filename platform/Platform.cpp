#include "platform/Platform.h"

#include <QUrl>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {
Services g_services;
}

Services& services() {
    return g_services;
}

void installServices(const Services& s) {
    g_services = s;
}

void MakeOwnFileWritable(const QString& path) {
    // Through a descriptor opened without following links: the mode that
    // changes is that of the file checked, never of a link's target.
    const int fd =
        ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & S_IWUSR) == 0)
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    ::close(fd);
}

QString KeyringAccount(const QString& user, const QString& serverUrl) {
    const QUrl url(serverUrl);
    QString account = user + QLatin1Char('@') + url.host(QUrl::FullyEncoded);
    if (url.port() >= 0) account += QLatin1Char(':') + QString::number(url.port());
    return account;
}

void PlayAlertSound() {
    if (g_services.sound) g_services.sound->playAlert();
}

void EndProgram(int code) {
    g_services.life->endProgram(code);
    std::abort(); // not reached: endProgram never returns
}

} // namespace tw
