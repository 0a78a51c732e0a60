/*
 * Checks a hand-over link before the launcher opens it, builds the hand-over file's path and reads
 * that file once. TakeHandOver deletes the file after reading it, whatever the result, and
 * LauncherMayOpen passes only mailto, http and https links that hold no control characters.
 */
#include "launcher/LaunchRules.h"

#include "model/Cp1252.h"
#include "storage/Folders.h"

#include <QFile>

namespace tw {

bool LauncherMayOpen(const QString& url) {
    const qsizetype colon = url.indexOf(':');
    if (colon < 0) return false;
    const QStringView scheme = QStringView(url).left(colon);
    // The whole scheme must match, so "httpx:" fails.
    if (scheme.compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    for (QChar c : url)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

QString HandOverPath(const QString& userDataFolder) {
    return userDataFolder + '/' + QLatin1String(kVendorFolderName) + '/' +
           QLatin1String(kProductFolderName) + QStringLiteral("/lnch.dat");
}

std::optional<QString> TakeHandOver(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    // Reading one byte past the limit shows an oversized file without reading all of it.
    const QByteArray bytes = file.read(kMaxHandOverBytes + 1);
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    // The file is removed before the checks, so an unreadable or oversized file is deleted as
    // well.
    file.remove();
    if (readFailed) {
        *why = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    if (bytes.size() > kMaxHandOverBytes) {
        *why = QStringLiteral("longer than %1 bytes").arg(kMaxHandOverBytes);
        return std::nullopt;
    }
    return DecodeCp1252(bytes);
}

} // namespace tw
