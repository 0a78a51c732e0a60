// A contact kept as a card on an address book server, and back.
//
// The card sent for a slot is the export's card (vCard 4.0, CATEGORIES the
// group's name, X-TARNWICK-GROUP and -SLOT its place) with a UID of its own.
// The place stays in the card: it is what lets another desk put a contact
// moved here into the same slot, so a move is one change of the card (same
// UID, same address), never a new card.
//
// A card that came from the server is never rebuilt from the contact: our
// changes go into the server's own card text, line by line, and every line
// that holds nothing we changed (ADR, ORG, PHOTO, BDAY, numbers beyond the 25
// entries, X- properties, other categories, parameters) stays as it was.
#pragma once

#include "rules/Exchange.h"
#include "storage/ContactFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

// A fresh UID for a new card: "urn:uuid:" and a random UUID.
QString NewCardUid();

// The card of a slot that has none on the server yet, with `uid`; nothing
// when the contact has no name a card can carry. What the card cannot carry
// exactly is said in `warnings` (may be null).
std::optional<QByteArray> NewSlotCard(const ContactVersion& contact,
                                      const GroupNameRecord& groupName, int group, int slot,
                                      const QString& uid, QStringList* warnings);

// Where a slot's contact goes into a card that is already on the server.
struct CardEdit {
    // The contact as it was when the card was last seen (the fields we may
    // have changed are those where `before` and `after` differ).
    ContactVersion before;
    ContactVersion after;
    // The group's name then and now (CATEGORIES: the old name is taken out,
    // the new one put in; other categories stay).
    QString oldGroupName;
    GroupNameRecord groupName;
    // The slot's place now (from 0).
    int group = 0;
    int slot = 0;
    // Put in when the card has no UID, or in place of its UID with `newUid`.
    QString uid;
    bool newUid = false;
};

// `serverCard` with the fields that differ between edit.before and
// edit.after replaced, and the place and group name brought up to date.
// Every other line is kept byte for byte. An unreadable card gives the
// export's card of edit.after (with edit.uid).
QByteArray MergedCard(const QByteArray& serverCard, const CardEdit& edit, QStringList* warnings);

// A card from the server read for a slot.
struct ServerCard {
    // The contact it becomes; meaningful when `fits`.
    CardContact contact;
    // The card's UID; empty when it has none.
    QString uid;
    // True when a slot can hold it: it has a name, and every field it maps
    // fits 60 bytes of Windows-1252. Numbers and emails beyond the 25 entries
    // do not stop it: they stay on the server's card.
    bool fits = false;
    // Why it does not fit, or why it could not be read.
    QStringList reasons;

    ContactVersion version() const { return {contact.record, contact.notes}; }
};
ServerCard ReadServerCard(const QByteArray& bytes);

} // namespace tw
