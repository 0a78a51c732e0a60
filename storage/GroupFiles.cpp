#include "storage/GroupFiles.h"

#include "startup/AppState.h"
#include "startup/FileIO.h"
#include "storage/Board.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace tw {

namespace {

QString Stem(int group) {
    return QStringLiteral("Group%1.").arg(group);
}

bool Rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QStringList GroupFileNames(int group) {
    QDir dir(app().DataFolder);
    const QString stem = Stem(group);
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(stem)) names << name;
    return names;
}

void DeleteGroupFiles(int group) {
    for (const QString& name : GroupFileNames(group)) DeleteDataFile(app().DataFolder + name);
}

bool GroupHoldsData(int group) {
    const QString contacts = Stem(group) + QStringLiteral("dat");
    for (const QString& name : GroupFileNames(group)) {
        const QString path = app().DataFolder + name;
        if (name != contacts) {
            if (QFileInfo(path).size() > 0) return true;
            continue;
        }
        DataFile f = OpenDataFile(path);
        const QByteArray all = f.readAll();
        const QByteArray blank = app().BlankContact.toBytes();
        for (qsizetype at = 0; at < all.size(); at += ContactRecord::kSize) {
            const QByteArray rec = all.mid(at, ContactRecord::kSize);
            if (rec != blank.left(rec.size())) return true;
        }
    }
    return false;
}

GroupMoveResult MoveGroupFiles(int from, int to) {
    if (GroupHoldsData(to)) return GroupMoveResult::TargetHoldsData;
    DeleteGroupFiles(to);

    const QString folder = app().DataFolder;
    const QStringList names = GroupFileNames(from);
    QStringList done;
    for (const QString& name : names) {
        const QString ext = name.mid(name.indexOf(QLatin1Char('.')));
        const QString target = QStringLiteral("Group%1").arg(to) + ext;
        if (!Rename(folder + name, folder + target)) {
            for (const QString& back : done) {
                const QString backExt = back.mid(back.indexOf(QLatin1Char('.')));
                Rename(folder + QStringLiteral("Group%1").arg(to) + backExt, folder + back);
            }
            return GroupMoveResult::Failed;
        }
        done << name;
    }
    return GroupMoveResult::Moved;
}

} // namespace tw
