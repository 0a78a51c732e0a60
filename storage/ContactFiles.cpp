#include "storage/ContactFiles.h"

#include "platform/Platform.h"
#include "startup/AppState.h"
#include "startup/FileIO.h"
#include "storage/Board.h"
#include "storage/Cp1252.h"
#include "storage/GroupFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tw {

namespace {

[[noreturn]] void RenameFailure(const QString& path, int err) {
    services().dialogs->message(QStringLiteral("Error - The data file %1 cannot be written: %2.   ")
                                    .arg(path, QString::fromLocal8Bit(strerror(err))),
                                app().AppTitle, MessageIcon::Exclamation);
    EndProgram(1);
}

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
        RenameFailure(path, errno);
}

ContactRecord ReadContact(int group, int slot) {
    DataFile f = OpenDataFile(GroupFilePath(group));
    return ContactRecord::fromBytes(
        f.read(qint64(slot) * ContactRecord::kSize, ContactRecord::kSize), app().BlankContact);
}

void WriteContact(int group, int slot, const ContactRecord& r) {
    DataFile f = OpenDataFile(GroupFilePath(group));
    f.write(qint64(slot) * ContactRecord::kSize, r.toBytes());
}

void CopyContactFiles(int fromGroup, int fromSlot, int toGroup, int toSlot) {
    if (fromGroup == toGroup && fromSlot == toSlot) return;
    AppState& a = app();
    a.ContactBuffer = ReadContact(fromGroup, fromSlot);
    WriteContact(toGroup, toSlot, a.ContactBuffer);
    const QString from = NotesFilePath(fromGroup, fromSlot);
    const QString to = NotesFilePath(toGroup, toSlot);
    if (FileExists(from))
        ReplaceNotes(to, ReadNotes(from));
    else
        DeleteDataFile(to);
}

void DeleteContactFiles(int group, int slot) {
    WriteContact(group, slot, app().BlankContact);
    DeleteDataFile(NotesFilePath(group, slot));
}

void EmptyGroup(int group) {
    {
        DataFile f = OpenDataFile(GroupNamesPath());
        f.write(qint64(group) * GroupNameRecord::kSize, app().BlankGroupName.toBytes());
    }
    DeleteGroupFiles(group);
}

} // namespace tw
