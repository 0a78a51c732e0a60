// Three versions of one contact: what an editor loaded, what it holds at
// save, and what the disk holds then. Nothing either side changed is lost.
#include "rules/ContactMerge.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tw;

namespace {

using Change = std::function<void(ContactVersion&)>;

// Bob fills the name, number, email, colour, entry 4 and the notes, so each case can change any of
// them on its own.
ContactVersion Bob() {
    ContactVersion v;
    v.record = BlankContact();
    v.record.Name = MakeField("Bob");
    v.record.Number = MakeField("555 0101");
    v.record.Email = MakeField("bob@example.org");
    v.record.Color = Palette[3];
    v.record.ExtraName[4] = MakeField("Office");
    v.record.ExtraNumber[4] = MakeField("555 0199");
    v.notes = "met at the fair";
    return v;
}

ContactVersion Empty() {
    return {BlankContact(), {}};
}

// Each builder returns a change that sets one field. A case lists them, and Apply runs them in
// order.
Change Name(const char* n) {
    return [n](ContactVersion& v) { v.record.Name = MakeField(n); };
}
Change Number(const char* n) {
    return [n](ContactVersion& v) { v.record.Number = MakeField(n); };
}
Change Email(const char* e) {
    return [e](ContactVersion& v) { v.record.Email = MakeField(e); };
}
Change Color(int32_t c) {
    return [c](ContactVersion& v) { v.record.Color = c; };
}
Change Notes(const char* n) {
    return [n](ContactVersion& v) { v.notes = n; };
}
// k is the zero-based entry index. Conflicts name entries one-based, so EntryNumber(4, ...) is
// reported as "entry 5 number".
Change EntryNumber(int k, const char* n) {
    return [k, n](ContactVersion& v) { v.record.ExtraNumber[size_t(k)] = MakeField(n); };
}
Change EntryName(int k, const char* n) {
    return [k, n](ContactVersion& v) { v.record.ExtraName[size_t(k)] = MakeField(n); };
}
Change EntryColor(int k, int32_t c) {
    return [k, c](ContactVersion& v) { v.record.ExtraColor[size_t(k)] = c; };
}
Change Emptied() {
    return [](ContactVersion& v) { v = Empty(); };
}
Change Filled() {
    return [](ContactVersion& v) { v = Bob(); };
}

// Works on a copy, so the base a case starts from is never changed.
ContactVersion Apply(ContactVersion v, const std::vector<Change>& changes) {
    for (const Change& c : changes) c(v);
    return v;
}

} // namespace

TEST(ContactMerge, EachSidesChangesAreKeptAndAFieldChangedOnBothKeepsTheOtherVersionWhole) {
    struct Case {
        const char* what;
        ContactVersion base;
        std::vector<Change> mine, theirs;
        // The slot afterwards, as changes of base; the fields in conflict.
        std::vector<Change> merged;
        QStringList conflicts;
    } cases[] = {
        {"nothing changed", Bob(), {}, {}, {}, {}},
        {"only mine changed",
         Bob(),
         {Name("Robert"), Notes("x")},
         {},
         {Name("Robert"), Notes("x")},
         {}},
        {"only theirs changed: an editor with nothing typed undoes nothing",
         Bob(),
         {},
         {Number("999"), Notes("theirs"), EntryNumber(4, "1")},
         {Number("999"), Notes("theirs"), EntryNumber(4, "1")},
         {}},
        {"different fields",
         Bob(),
         {Name("Robert"), EntryName(4, "Work")},
         {Number("999"), Notes("theirs"), EntryNumber(4, "1")},
         {Name("Robert"), EntryName(4, "Work"), Number("999"), Notes("theirs"),
          EntryNumber(4, "1")},
         {}},
        {"the same change on both sides",
         Bob(),
         {Email("b@x"), Notes("n")},
         {Email("b@x"), Color(Palette[9])},
         {Email("b@x"), Notes("n"), Color(Palette[9])},
         {}},
        {"the number on both sides",
         Bob(),
         {Number("111"), Notes("mine")},
         {Number("222"), Email("new@x")},
         {Number("111"), Notes("mine"), Email("new@x")},
         {"number"}},
        {"colour, notes and an entry's fields on both sides",
         Bob(),
         {Color(Palette[1]), Notes("mine"), EntryColor(7, Palette[2]), EntryNumber(4, "1")},
         {Color(Palette[2]), Notes("theirs"), EntryColor(7, Palette[5]), EntryNumber(4, "2")},
         {Color(Palette[1]), Notes("mine"), EntryColor(7, Palette[2]), EntryNumber(4, "1")},
         {"colour", "notes", "entry 5 number", "entry 8 colour"}},
        {"an empty slot filled there, nothing typed here", Empty(), {}, {Filled()}, {Filled()}, {}},
        {"an empty slot filled on both sides: two contacts, never mixed",
         Empty(),
         {Name("Alice"), Notes("typed")},
         {Filled()},
         {Name("Alice"), Notes("typed")},
         {"contact"}},
        {"emptied there, changed here: the changed contact stays",
         Bob(),
         {Notes("more")},
         {Emptied()},
         {Notes("more")},
         {}},
        {"emptied there, nothing changed here: it stays empty",
         Bob(),
         {},
         {Emptied()},
         {Emptied()},
         {}},
    };
    // Where both sides changed a field, the slot takes mine and reports the field. For the number
    // case the slot keeps "111", takes their email, and lists "number". An empty slot filled on
    // both sides keeps only mine and reports "contact", never mixing fields of two people.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ContactVersion theirs = Apply(c.base, c.theirs);
        const ContactMerge m = MergeContact(c.base, Apply(c.base, c.mine), theirs);
        EXPECT_EQ(m.merged, Apply(c.base, c.merged));
        EXPECT_EQ(m.conflicts, c.conflicts);
        // The other version is kept whole exactly when a field was in
        // conflict.
        EXPECT_EQ(m.otherCopy.has_value(), !c.conflicts.isEmpty());
        if (m.otherCopy) {
            EXPECT_EQ(*m.otherCopy, theirs);
        }
    }
}
