#include "storage/GroupFiles.h"

#include "model/Records.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace tw {

namespace {

bool Rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QStringList GroupFileNames(const QString& folder, int group) {
    QDir dir(folder);
    const QString stem = GroupFilesStem(group);
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(stem)) names << name;
    return names;
}

void DeleteGroupFiles(const QString& folder, int group) {
    for (const QString& name : GroupFileNames(folder, group)) DeleteDataFile(folder + name);
}

bool GroupHoldsData(const QString& folder, int group) {
    const QString contacts = GroupFileName(group);
    for (const QString& name : GroupFileNames(folder, group)) {
        const QString path = folder + name;
        if (name != contacts) {
            if (QFileInfo(path).size() > 0) return true;
            continue;
        }
        // Record by record, and no further than the 30 slots a group shows.
        DataFile f = OpenDataFile(path);
        const QByteArray blank = BlankContact().toBytes();
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            const QByteArray rec = f.read(qint64(s) * ContactRecord::kSize, ContactRecord::kSize);
            if (rec.isEmpty()) break;
            if (rec != blank.left(rec.size())) return true;
        }
    }
    return false;
}

GroupMoveResult MoveGroupFiles(const QString& folder, int from, int to) {
    if (GroupHoldsData(folder, to)) return GroupMoveResult::TargetHoldsData;
    DeleteGroupFiles(folder, to);

    const QStringList names = GroupFileNames(folder, from);
    QStringList done;
    for (const QString& name : names) {
        const QString ext = name.mid(name.indexOf(QLatin1Char('.')));
        const QString target = GroupFilesStem(to) + ext.mid(1);
        if (!Rename(folder + name, folder + target)) {
            for (const QString& back : done) {
                const QString backExt = back.mid(back.indexOf(QLatin1Char('.')));
                Rename(folder + GroupFilesStem(to) + backExt.mid(1), folder + back);
            }
            return GroupMoveResult::Failed;
        }
        done << name;
    }
    return GroupMoveResult::Moved;
}

} // namespace tw
