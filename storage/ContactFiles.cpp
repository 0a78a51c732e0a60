#include "storage/ContactFiles.h"

#include "model/Cp1252.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"

#include <cerrno>
#include <cstdio>

namespace tw {

namespace {

QString NewNotesPath(const QString& path) {
    return path + QStringLiteral(".new");
}

} // namespace

QByteArray NotesToFile(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return EncodeCp1252(t);
}

QString NotesFromFile(const QByteArray& bytes) {
    QString t = DecodeCp1252(bytes);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

QByteArray ReadNotesIfExists(const QString& path) {
    if (!FileExists(path)) return {};
    return ReadNotes(path);
}

QByteArray ReadNotes(const QString& path) {
    DataFile f = OpenDataFile(path);
    return f.readAll();
}

void ReplaceNotes(const QString& path, const QByteArray& bytes) {
    const QString fresh = NewNotesPath(path);
    DeleteDataFile(fresh); // left over from an earlier run that stopped here
    {
        DataFile f = OpenDataFile(fresh);
        f.write(0, bytes);
    }
    if (std::rename(fresh.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0)
        DataFileFailure(path, "written", errno);
}

ContactRecord ReadContact(const QString& folder, int group, int slot) {
    DataFile f = OpenDataFile(GroupFilePath(folder, group));
    return ContactRecord::fromBytes(
        f.read(qint64(slot) * ContactRecord::kSize, ContactRecord::kSize), BlankContact());
}

void WriteContact(const QString& folder, int group, int slot, const ContactRecord& r) {
    DataFile f = OpenDataFile(GroupFilePath(folder, group));
    f.write(qint64(slot) * ContactRecord::kSize, r.toBytes());
}

ContactRecord CopyContactFiles(const QString& folder, int fromGroup, int fromSlot, int toGroup,
                               int toSlot) {
    const ContactRecord r = ReadContact(folder, fromGroup, fromSlot);
    if (fromGroup == toGroup && fromSlot == toSlot) return r;
    WriteContact(folder, toGroup, toSlot, r);
    const QString from = NotesFilePath(folder, fromGroup, fromSlot);
    const QString to = NotesFilePath(folder, toGroup, toSlot);
    if (FileExists(from))
        ReplaceNotes(to, ReadNotes(from));
    else
        DeleteDataFile(to);
    return r;
}

void DeleteContactFiles(const QString& folder, int group, int slot) {
    WriteContact(folder, group, slot, BlankContact());
    DeleteDataFile(NotesFilePath(folder, group, slot));
}

void EmptyGroup(const QString& folder, int group) {
    WriteGroupName(folder, group, BlankGroupName());
    DeleteGroupFiles(folder, group);
}

} // namespace tw
