// Three versions of one contact brought together: what an editor (or a sync)
// started from, what it holds now, and what the disk holds now. Whatever
// either side changed is kept; nothing either side holds is dropped.
#pragma once

#include "model/Records.h"
#include "storage/ContactFiles.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace tw {

// True when the contact's name is blank: an empty slot.
bool IsEmptyContact(const ContactRecord& r);

struct ContactMerge {
    // What the slot is to hold.
    ContactVersion merged;
    // The other side's version whole, when both sides changed the same field
    // differently: it is to be kept as a contact of its own.
    std::optional<ContactVersion> otherCopy;
    // The fields both sides changed differently ("name", "notes",
    // "entry 3 number"...), in record order.
    QStringList conflicts;
};

// Merges `mine` and `theirs`, both changed from `base`, field by field: the
// colour, name, number, email and notes, and the colour, name, number and
// email of each of the 25 additional entries.
//
// - A field changed on one side only takes that side's value.
// - A field changed on both sides to different values keeps mine in the
//   slot; theirs goes whole into `otherCopy`.
// - When nothing changed on one side, the other side is taken whole.
// - Two contacts made apart in an empty slot are never mixed: the slot keeps
//   mine and theirs becomes `otherCopy`.
// - A contact emptied on the other side while mine changed it comes back as
//   mine; one that mine left untouched stays empty.
ContactMerge MergeContact(const ContactVersion& base, const ContactVersion& mine,
                          const ContactVersion& theirs);

} // namespace tw
