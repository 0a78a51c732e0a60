/*
 * Writes the URL into the launcher's hand-over file, truncating it to the URL's length before
 * closing.
 */
#include "storage/HandOverFile.h"

#include "storage/DataPaths.h"
#include "storage/FileIO.h"

namespace tw {

void WriteHandOverFileOrExit(const QString& privateFolder, const QByteArray& url) {
    DataFile file = OpenDataFileOrExit(HandOverFilePath(privateFolder));
    file.write(0, url);
    file.truncate(url.size());
    file.close();
}

} // namespace tw
