// The files of an exchange with other address books: the group files read as
// they are for an export (nothing created, nothing made writable), the vCard
// file an import reads and the one an export writes. The vCard files lie
// wherever the user names them and are never taken for data files.
#pragma once

#include "model/Records.h"
#include "storage/FileResult.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace tw {

// The largest vCard file an import reads.
constexpr qint64 kMaxImportBytes = qint64(64) << 20;

// The 30 records of group g as its file holds them; slots the file does not
// reach, or all when there is no file, read as blank.
std::array<ContactRecord, kSlotsPerGroup> ReadGroupRecordsOrExit(const QString& folder, int group);
// The record of one slot, read the same way.
ContactRecord ReadGroupRecordOrExit(const QString& folder, int group, int slot);
// The 100 group-name records, blank where "Groupnames.dat" holds none.
std::vector<GroupNameRecord> ReadStoredGroupNamesOrExit(const QString& folder);

// A contact's notes as the file holds them: the whole file when it is no
// larger than maxBytes (empty when there is none), else only its size.
struct StoredNotes {
    QByteArray bytes;
    qint64 size = 0;
    bool whole = true;
};
StoredNotes ReadStoredNotesOrExit(const QString& path, qint64 maxBytes);

// The same reads for a caller that must never end the program (the sync, on
// a thread of its own): why a file cannot be read, instead of the end.
Result<std::array<ContactRecord, kSlotsPerGroup>> ReadGroupRecords(const QString& folder,
                                                                   int group);
Result<std::vector<GroupNameRecord>> ReadStoredGroupNames(const QString& folder);
Result<StoredNotes> ReadStoredNotes(const QString& path, qint64 maxBytes);

// The bytes of the vCard file of an import, read whole when it is a regular
// file of at most kMaxImportBytes; else why it was not read.
Result<QByteArray> ReadImportFile(const QString& path);

// Replaces the file at path with bytes in one step (never a half-written
// file), readable by the user alone: the contacts are private. Only a
// regular file is replaced (a link at path is replaced itself, never written
// through); a named pipe, a device, a socket or a folder, or a link to one,
// is refused, with the reason.
Status WriteExportFile(const QString& path, const QByteArray& bytes);

// How long the new file of an export may go unwritten before it counts as
// left behind by an export that was killed.
constexpr long kStaleExportSeconds = 24L * 3600;
// Removes such files beside the export file at path: only regular files of
// the user's that bear the names an export to that path gives its new file,
// with the mode it gives them, unchanged for kStaleExportSeconds.
void RemoveStaleExportFiles(const QString& path);

// True when the file at path would lie directly in folder.
bool PathLiesIn(const QString& path, const QString& folder);

} // namespace tw
