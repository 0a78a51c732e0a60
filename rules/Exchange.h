// Exchange with other address books as vCard files: the mapping between a
// contact (its record, notes and group name) and a card, and the export and
// import of the command line.
//
// The card of a contact (vCard 4.0):
//   FN                         the name
//   TEL, EMAIL                 the main number and email (left out when blank)
//   entryN.X-ABLabel           additional entry N (1 to 25) as a property
//   entryN.TEL, entryN.EMAIL   group: its name (the label other address books
//   entryN.X-TARNWICK-COLOR    show for the entry), number, email and colour
//   NOTE                       the notes
//   CATEGORIES                 the group's name
//   X-TARNWICK-GROUP           where the contact came from: the group (1 to 100)
//   X-TARNWICK-SLOT            and the slot (1 to 30)
//   X-TARNWICK-COLOR           the contact's colour
// A colour is the stored 32-bit value in 8 hexadecimal digits. An entry is
// written when any of its fields is filled or its colour is not white.
#pragma once

#include "model/Records.h"
#include "rules/VCard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

// The card of the contact in slot `slot` of group `group` (both from 0).
// What a card cannot carry exactly (control characters, line breaks other
// than CR LF in the notes) is left out and said in `warnings`; without a
// name a card can carry there is no card.
std::optional<VCard> CardFromContact(const ContactRecord& record, const QByteArray& notes,
                                     const GroupNameRecord& groupName, int group, int slot,
                                     QStringList* warnings);

// A card read into a contact.
struct CardContact {
    ContactRecord record;
    // As the notes file holds them: Windows-1252, CR LF.
    QByteArray notes;
    // Where the card says the contact came from (from 0); -1 when it does not.
    int group = -1;
    int slot = -1;
    // The name as the card gives it, for messages.
    QString name;
    // Why the card cannot become a contact: a field longer than 60 bytes, a
    // character Windows-1252 cannot hold, no name... Empty when it can.
    QStringList problems;
    // Properties a contact has no place for (ADR, ORG, PHOTO...), once each.
    QStringList leftOut;
};

// The contact of a card. The main number and email are the first TEL and
// EMAIL outside the entry groups (one marked preferred first, then one outside
// any group); entry
// groups go to their entries; every other TEL and EMAIL goes to the next
// entry left, named by its group's X-ABLabel or else by its TYPE.
CardContact ContactFromCard(const VCard& card);

// What an export or an import did.
struct ExchangeResult {
    // Contacts exported or imported.
    int done = 0;
    // Cards that found no empty slot, and cards not imported for what they
    // hold.
    int notFitted = 0;
    int skipped = 0;
    // For standard output: what was done.
    QStringList report;
    // For standard error: every problem, one a line.
    QStringList errors;

    int exitCode() const { return errors.isEmpty() ? 0 : 1; }
};

// Writes every contact of the data folder to the file at path as vCard 4.0,
// in group and slot order. Reads the data files without creating or
// changing any; refuses a file in the data folder.
ExchangeResult ExportVCards(const QString& folder, const QString& path);

// Puts the cards of the vCard file at path into the empty slots of group
// `group` (from 0): a card that came from this group goes back to its own
// slot when that is empty, every other card into the first empty slot left,
// in the order of the file. A slot is empty when its name is blank on disk;
// no contact is ever overwritten, and each contact is saved with its notes
// together or not at all. A card that cannot become a contact is skipped
// with its reason; a file that holds no vCard, binary data or more than
// kMaxImportBytes is refused whole, with nothing written.
ExchangeResult ImportVCards(const QString& folder, const QString& path, int group);

// The data folder the program would show at its start: the folders resolved,
// the settings read (without writing "Dial.ini"), the shared data only for an
// administrator. The folder that cannot be used now, with the reason (a
// whole sentence that names it) when the shared folder is missing or a group
// move waits to be completed.
Result<QString> FindExchangeDataFolder();

} // namespace tw
