/*
 * Merges three versions of a contact record and its notes. MergeContact first settles the
 * whole-contact cases: one side unchanged, a contact made in an empty slot on both sides, or a
 * contact emptied on the other side. Only then does it run FieldMerge over each field in record
 * order. FieldMerge collects the names of fields changed differently on both sides into the
 * result's conflicts.
 */
#include "rules/ContactMerge.h"

namespace tw {

bool IsEmptyContact(const ContactRecord& r) {
    return FieldText(r.Name).isEmpty();
}

namespace {

// Merges one field; a field changed differently on both sides keeps mine and
// is named in `conflicts`.
class FieldMerge {
  public:
    explicit FieldMerge(QStringList& conflicts) : conflicts_(conflicts) {}

    template <typename T>
    void operator()(const T& base, const T& mine, const T& theirs, T& out, const QString& name) {
        // If mine is unchanged, theirs is taken, even when theirs is unchanged too. If theirs is
        // unchanged or equal to mine, mine is taken.
        if (mine == base)
            out = theirs;
        else if (theirs == base || theirs == mine)
            out = mine;
        else {
            // On a conflict mine stays in the slot, and the caller gets theirs whole through
            // otherCopy.
            out = mine;
            conflicts_ << name;
        }
    }

  private:
    QStringList& conflicts_;
};

} // namespace

ContactMerge MergeContact(const ContactVersion& base, const ContactVersion& mine,
                          const ContactVersion& theirs) {
    ContactMerge m;
    // This is checked before the mine == base case, so when neither side changed, mine (equal to
    // base) is returned.
    if (theirs == base || theirs == mine) {
        m.merged = mine;
        return m;
    }
    if (mine == base) {
        m.merged = theirs;
        return m;
    }
    const bool baseEmpty = IsEmptyContact(base.record);
    // Example: base blank, mine named "Ann", theirs named "Bob". The fields are never mixed, such
    // as Ann's name with Bob's number.
    if (baseEmpty && !IsEmptyContact(theirs.record)) {
        // Both sides made a contact in the empty slot: two contacts.
        m.merged = mine;
        m.otherCopy = theirs;
        m.conflicts << QStringLiteral("contact");
        return m;
    }
    // When mine is unchanged, theirs was already taken above, so only then does an emptied contact
    // stay empty.
    if (!baseEmpty && IsEmptyContact(theirs.record)) {
        // Emptied there, changed here: the changed contact stays.
        m.merged = mine;
        return m;
    }

    // Example: base name "Ann"; mine changes the name to "Anne" and theirs changes the number. The
    // merge holds "Anne" and theirs' number, with no conflicts.
    FieldMerge field(m.conflicts);
    const ContactRecord& b = base.record;
    const ContactRecord& my = mine.record;
    const ContactRecord& th = theirs.record;
    ContactRecord& out = m.merged.record;
    field(b.Color, my.Color, th.Color, out.Color, QStringLiteral("colour"));
    field(b.Name, my.Name, th.Name, out.Name, QStringLiteral("name"));
    field(b.Number, my.Number, th.Number, out.Number, QStringLiteral("number"));
    field(b.Email, my.Email, th.Email, out.Email, QStringLiteral("email"));
    field(base.notes, mine.notes, theirs.notes, m.merged.notes, QStringLiteral("notes"));
    for (size_t k = 0; k < size_t(kExtraCount); ++k) {
        const QString entry = QStringLiteral("entry %1 ").arg(k + 1);
        field(b.ExtraColor[k], my.ExtraColor[k], th.ExtraColor[k], out.ExtraColor[k],
              entry + QStringLiteral("colour"));
        field(b.ExtraName[k], my.ExtraName[k], th.ExtraName[k], out.ExtraName[k],
              entry + QStringLiteral("name"));
        field(b.ExtraNumber[k], my.ExtraNumber[k], th.ExtraNumber[k], out.ExtraNumber[k],
              entry + QStringLiteral("number"));
        field(b.ExtraEmail[k], my.ExtraEmail[k], th.ExtraEmail[k], out.ExtraEmail[k],
              entry + QStringLiteral("email"));
    }
    // otherCopy is set only when at least one field conflicted.
    if (!m.conflicts.isEmpty()) m.otherCopy = theirs;
    return m;
}

} // namespace tw
