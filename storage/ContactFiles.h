// The file work on contacts: reading and writing one record, the notes files,
// moving, copying and deleting a slot, and emptying a whole group. `folder` is
// the data folder (ending in "/") that holds the group files.
//
// Every file is opened through OpenDataFileOrExit and closed before the call
// returns. Changes that span several files write what is new first and remove
// what is old last, so that a failure on the way (which ends the program)
// never loses a contact.
#pragma once

#include "model/Records.h"
#include "storage/FileResult.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tw {

// Notes as stored (Windows-1252, CR LF line breaks) from the text of a notes
// box ("\n" line breaks), and back.
QByteArray NotesToFile(const QString& text);
QString NotesFromFile(const QByteArray& bytes);

// At most the first maxBytes of the notes file, or nothing when the file does
// not exist (the file is not created).
QByteArray ReadNotesStartOrExit(const QString& path, qint64 maxBytes);
// The whole notes file, creating it empty when it is missing.
QByteArray ReadNotesOrExit(const QString& path);
// Replaces the notes file with bytes: the new text goes into a file of its
// own beside it, is flushed to the disk, and then takes the notes file's name
// in one step. At no moment is the notes file missing or half written.
void ReplaceNotesOrExit(const QString& path, const QByteArray& bytes);
// Replaces the notes file `to` with a copy of `from` in the same way, reading
// `from` piece by piece.
void CopyNotesOrExit(const QString& from, const QString& to);

// Saves a contact's record and its notes together or not at all. The notes
// are written completely under a name of their own and flushed, then take
// their name, then the record is written: no moment leaves the record
// without its notes (until the record is written the notes belong to the old
// record, and the notes of an empty slot are never shown). A failure on the
// way puts back the old notes and the old record (a record write that stopped
// half way is undone) and is returned rather than ending the program: the
// file that failed and the system's reason.
Status SaveContactWithNotes(const QString& folder, int group, int slot, const ContactRecord& record,
                            const QByteArray& notes);
// The same with the notes given as a file to copy (`notesFrom`), or, when
// `notes` is null and `notesFrom` empty, with the slot's notes file left as
// it is.
Status SaveContactWithNotes(const QString& folder, int group, int slot, const ContactRecord& record,
                            const QByteArray* notes, const QString& notesFrom);

// One contact with its notes as the notes file holds them.
struct ContactVersion {
    ContactRecord record;
    QByteArray notes;

    bool operator==(const ContactVersion&) const = default;
};
// A slot as the files hold it now. The notes of an empty slot (blank name)
// are none, whatever file may be left of an earlier contact. Notes larger
// than maxNotesBytes are read only that far, and `notesWhole` is false.
struct StoredContact {
    ContactVersion version;
    bool notesWhole = true;
};
StoredContact ReadStoredContactOrExit(const QString& folder, int group, int slot,
                                      qint64 maxNotesBytes);

ContactRecord ReadContactOrExit(const QString& folder, int group, int slot);
void WriteContactOrExit(const QString& folder, int group, int slot, const ContactRecord& r);

// Copies the record (with its 25 additional entries) and the notes of a slot
// to another slot. The target ends up with the source's notes, or with no
// notes file when the source has none. Copying a slot onto itself does
// nothing. Returns the record copied.
ContactRecord CopyContactFilesOrExit(const QString& folder, int fromGroup, int fromSlot,
                                     int toGroup, int toSlot);
// Blanks the slot's record, then deletes its notes file.
void DeleteContactFilesOrExit(const QString& folder, int group, int slot);
// Unnames the group (blank record in "Groupnames.dat"), then deletes every
// file of the group: "Group<g>.dat" and its notes files "Group<g>.<slot>",
// nothing of another group.
void EmptyGroupOrExit(const QString& folder, int group);

} // namespace tw
