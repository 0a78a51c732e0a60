// "lnch.dat", the file through which the program hands a URL to the launcher
// lnch2.
#pragma once

#include <QByteArray>
#include <QString>

namespace tw {

// Writes `url` (Windows-1252 bytes) as the whole of "lnch.dat" in
// `privateFolder`, through OpenDataFileOrExit: from the first byte, without
// terminator or line end, and cut to exactly its length, so that no tail of a
// longer, earlier URL stays behind.
void WriteHandOverFileOrExit(const QString& privateFolder, const QByteArray& url);

} // namespace tw
