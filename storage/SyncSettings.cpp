/*
 * Checks, locates, reads and writes the sync settings file, a UTF-8 text of key=value lines.
 * ReadSyncSettings parses it line by line through TakeSetting and then checks the whole record
 * with SyncSettingsProblem. WriteSyncSettings runs the same check before it creates anything.
 * UrlProblem and OneLine hold the shared rules: an http or https address with a host and no user
 * info, and text with no control or line-separator characters, which would split a value across
 * lines of the file.
 */
#include "storage/SyncSettings.h"

#include "storage/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace tw {

namespace {

// Larger than any settings file the program writes.
constexpr qint64 kMaxSettingsBytes = qint64(64) * 1024;

// Rejects C0 controls, DEL and the Unicode line and paragraph separators; an empty string passes,
// so callers check emptiness on their own.
bool OneLine(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    return true;
}

// With mayBeEmpty an empty text has no problem; any non-empty text must still be a valid address.
QString UrlProblem(const QString& what, const QString& text, bool mayBeEmpty) {
    if (text.isEmpty())
        return mayBeEmpty ? QString() : QStringLiteral("The %1 is missing.").arg(what);
    // StrictMode makes QUrl reject malformed text rather than repair it, so isValid below catches
    // it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!OneLine(text) || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("The %1 \u201C%2\u201D is not an http or https address.")
            .arg(what, text.left(200));
    // Any user name or password embedded in the address is refused, even when the rest is valid.
    if (!url.userInfo().isEmpty())
        return QStringLiteral("The %1 must not hold a user name or password.").arg(what);
    return {};
}

} // namespace

QString SyncSettingsProblem(const SyncSettings& s) {
    // Checks run in a fixed order and the first problem found is the one returned. A disabled sync
    // may leave either address empty.
    if (QString p = UrlProblem(QStringLiteral("server address"), s.serverUrl, !s.enabled);
        !p.isEmpty())
        return p;
    if (QString p = UrlProblem(QStringLiteral("address book's address"), s.bookUrl, !s.enabled);
        !p.isEmpty())
        return p;
    if (!OneLine(s.userName) || !OneLine(s.bookName))
        return QStringLiteral("The user name and the address book's name must be one line of "
                              "text.");
    // The user name is required only when enabled. A disabled record with every text empty still
    // passes, since the default incomingGroup of 100 is in range.
    if (s.enabled && s.userName.isEmpty()) return QStringLiteral("The user name is missing.");
    if (s.incomingGroup < 1 || s.incomingGroup > 100)
        return QStringLiteral("The incoming group must be a number from 1 to 100.");
    // An empty data folder means no fixed folder and passes; otherwise the path must be absolute,
    // so "data/" is refused.
    if (!OneLine(s.dataFolder) || (!s.dataFolder.isEmpty() && !QDir::isAbsolutePath(s.dataFolder)))
        return QStringLiteral("The data folder must be one line naming a folder from the root.");
    return {};
}

QString SyncFolderProblem(const SyncSettings& s, const QString& shown) {
    // Both paths go through cleanPath, so "/home/u/data/" and "/home/u/data" count as the same
    // folder; the comparison is case-sensitive.
    if (s.dataFolder.isEmpty() || QDir::cleanPath(s.dataFolder) == QDir::cleanPath(shown))
        return {};
    return QStringLiteral("Sync is set up for the data folder %1, and the program now shows %2; "
                          "nothing was synced. To sync this one instead, set sync up again "
                          "(tarnwick-contacts --sync-setup).")
        .arg(s.dataFolder, shown);
}

QString SyncSettingsPath() {
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of ~/.config, as the XDG base
    // directory rule requires.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tarnwick-contacts/sync.conf");
}

namespace {

// Takes one key's value into s; why it cannot, or empty. Other keys (of a
// later version) are passed over.
QString TakeSetting(SyncSettings& s, const QString& key, const QString& value) {
    // A repeated key overwrites the earlier value, so the last line for a key wins.
    if (key == QLatin1String("server")) {
        s.serverUrl = value;
    } else if (key == QLatin1String("user")) {
        s.userName = value;
    } else if (key == QLatin1String("book")) {
        s.bookUrl = value;
    } else if (key == QLatin1String("bookName")) {
        s.bookName = value;
    } else if (key == QLatin1String("incomingGroup")) {
        bool ok = false;
        // The value was trimmed already; "12a" fails here, while the 1 to 100 range is left to
        // SyncSettingsProblem.
        s.incomingGroup = value.toInt(&ok);
        if (!ok) return QStringLiteral("the incoming group is not a number");
    } else if (key == QLatin1String("dataFolder")) {
        s.dataFolder = value;
    } else if (key == QLatin1String("enabled")) {
        // Only the exact lowercase words are taken; "True" or "1" is an error.
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            return QStringLiteral("\u201Cenabled\u201D is neither true nor false");
        s.enabled = value == QLatin1String("true");
    }
    return {};
}

} // namespace

Result<SyncSettings> ReadSyncSettings(const QString& path) {
    QFile file(path);
    SyncSettings s;
    // No file gives the default record (disabled, group 100) without running the check below.
    if (!file.exists()) return s;
    if (!file.open(QIODevice::ReadOnly)) return FileError::Because(path, file.errorString());
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxSettingsBytes)
        return FileError::Because(path, QStringLiteral("the file is too large to be settings"));
    const QList<QByteArray> lines = file.readAll().split('\n');
    int lineNo = 0;
    for (QByteArray raw : lines) {
        ++lineNo;
        // For CRLF files: splitting on LF leaves a trailing CR, which is dropped here.
        if (raw.endsWith('\r')) raw.chop(1);
        // Blank lines and lines whose first byte is '#' are skipped; a '#' after leading spaces is
        // not a comment and then needs an '='.
        if (raw.trimmed().isEmpty() || raw.startsWith('#')) continue;
        // The split is at the first '=', so a value may itself hold '=' (an address with a query);
        // key and value are both trimmed.
        const qsizetype eq = raw.indexOf('=');
        const auto bad = [&](const QString& why) {
            return FileError::Because(path, QStringLiteral("line %1: %2").arg(lineNo).arg(why));
        };
        if (eq < 0) return bad(QStringLiteral("not \u201Ckey=value\u201D"));
        const QString key = QString::fromUtf8(raw.left(eq)).trimmed();
        const QString value = QString::fromUtf8(raw.mid(eq + 1)).trimmed();
        if (const QString why = TakeSetting(s, key, value); !why.isEmpty()) return bad(why);
    }
    // Well-formed lines are not enough: the whole record must pass too, so enabled=true with no
    // user line fails here.
    if (const QString p = SyncSettingsProblem(s); !p.isEmpty()) return FileError::Because(path, p);
    return s;
}

Status WriteSyncSettings(const QString& path, const SyncSettings& s) {
    // Validation comes first, so refused settings neither create the folder nor touch the file.
    if (const QString p = SyncSettingsProblem(s); !p.isEmpty()) return FileError::Because(path, p);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return FileError::Because(folder, QStringLiteral("the folder cannot be made"));
    QByteArray out;
    const auto line = [&out](const char* key, const QString& value) {
        out += key;
        out += '=';
        out += value.toUtf8();
        out += '\n';
    };
    line("server", s.serverUrl);
    line("user", s.userName);
    line("book", s.bookUrl);
    line("bookName", s.bookName);
    line("incomingGroup", QString::number(s.incomingGroup));
    line("enabled", s.enabled ? QStringLiteral("true") : QStringLiteral("false"));
    // dataFolder is written only when set; a missing key reads back as empty.
    if (!s.dataFolder.isEmpty()) line("dataFolder", s.dataFolder);
    // The whole text is built in memory and handed to FreshFile in a single write, with the file
    // created as mode 0600; commit's status is the result.
    FreshFile fresh(path, 0600);
    fresh.write(out.constData(), out.size());
    return fresh.commit();
}

} // namespace tw
