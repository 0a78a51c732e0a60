/*
 * Reads and writes the international call prefix stored under one key in Links.ini inside the
 * private folder. Both paths check the value: a read falls back to "00", and a write refuses
 * anything that is not 1 to 6 ASCII digits. A symbolic link at the file's name is neither read
 * through nor written.
 */
#include "storage/LinkSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace tw {

namespace {

const char* const kKey = "Dialling/InternationalPrefix";

QString Path(const QString& privateFolder) {
    // Plain concatenation with no separator added, so privateFolder must already end in a slash.
    return privateFolder + QStringLiteral("Links.ini");
}

} // namespace

bool ValidInternationalPrefix(const QString& prefix) {
    if (prefix.isEmpty() || prefix.size() > 6) return false;
    // Only '0' to '9' pass, so "+44" or "0 0" is refused as a whole rather than cleaned up.
    for (QChar c : prefix)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString InternationalPrefix(const QString& privateFolder) {
    const QString path = Path(privateFolder);
    if (QFileInfo(path).isSymLink()) return QStringLiteral("00");
    const QString p = QSettings(path, QSettings::IniFormat).value(QLatin1String(kKey)).toString();
    return ValidInternationalPrefix(p) ? p : QStringLiteral("00");
}

bool SetInternationalPrefix(const QString& privateFolder, const QString& prefix) {
    const QString path = Path(privateFolder);
    if (!ValidInternationalPrefix(prefix) || QFileInfo(path).isSymLink()) return false;
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QLatin1String(kKey), prefix);
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace tw
