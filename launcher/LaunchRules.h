// What the launcher takes from the hand-over file and what it lets through.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tw {

// The hand-over file is one URL; anything longer than this is no URL of ours.
inline constexpr qsizetype kMaxHandOverBytes = 8192;

// True when the launcher may hand `url` to the desktop: it starts with the
// scheme "mailto:", "http:" or "https:" in any mix of case, and holds no
// control character. Everything else (other schemes, text that an opener could
// take for an option, an empty URL) is refused.
bool LauncherMayOpen(const QString& url);

// The hand-over file "lnch.dat" below the user's application-data folder
// `userDataFolder` (without a trailing "/").
QString HandOverPath(const QString& userDataFolder);

// Reads the hand-over file and removes it, so that no URL is ever opened
// twice and no earlier, longer URL leaves its tail behind. The bytes are
// Windows-1252 text without terminator or line end. Empty when the file is
// missing, unreadable or too long; `why` then says which.
std::optional<QString> TakeHandOver(const QString& path, QString* why);

} // namespace tw
