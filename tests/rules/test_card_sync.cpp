// A contact and its card on the server: what we send, what we keep of the
// server's card when we send a change, and which cards a slot can hold.
#include "rules/CardSync.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// A phone's card: what a slot cannot show, a 3.0 card, folded lines.
QByteArray PhoneCard() {
    QByteArray photo;
    for (int i = 0; i < 400; ++i) photo += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0NTY3";
    QByteArray folded;
    // Folds the payload into continuation lines of at most 70 bytes, each starting with a space
    // and ending in CRLF. The 16000 bytes give 228 full lines and one of 40.
    for (qsizetype i = 0; i < photo.size(); i += 70) folded += " " + photo.mid(i, 70) + "\r\n";
    // The card carries lines the test later expects to come back untouched: ORG with two parts,
    // typed TEL and ADR, BDAY, an X- line with its own parameter, and the folded photo.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nN:Smith;Anna;;;\r\nFN:Anna Smith\r\n"
           "ORG:Example Ltd;Sales\r\nTEL;TYPE=CELL:+44 7700 900123\r\n"
           "ADR;TYPE=HOME:;;1 High St;Leeds;;LS1 1AA;UK\r\nBDAY:1980-02-29\r\n"
           "CATEGORIES:Friends,Work\r\nX-PHONE-THING;X-P=1:keep me\r\n"
           "PHOTO;ENCODING=b;TYPE=JPEG:\r\n" +
           folded + "END:VCARD\r\n";
}

// The lines of a card (unfolded) that start with prefix.
QList<QByteArray> LinesOf(const QByteArray& card, const QByteArray& prefix) {
    // Removing each CRLF that is followed by a space joins folded lines back together, so the
    // photo compares as one line whatever its folding.
    QByteArray unfolded = card;
    unfolded.replace("\r\n ", "");
    QList<QByteArray> out;
    // Splitting on '\n' alone leaves the '\r' at the end of each line, which is why the expected
    // lines below end in "\r".
    for (const QByteArray& l : unfolded.split('\n'))
        if (l.startsWith(prefix)) out << l;
    return out;
}

} // namespace

TEST(CardSync, AnEditHereKeepsEveryLineOfTheServersCardItDidNotChange) {
    const QByteArray server = PhoneCard();
    const ServerCard read = ReadServerCard(server);
    ASSERT_TRUE(read.fits) << read.reasons.join("; ").toStdString();
    EXPECT_EQ(read.uid, "phone-1");
    CardEdit edit;
    // before and after start equal, so the merge sees only the fields assigned below as changed.
    edit.before = read.version();
    edit.after = edit.before;
    // Only the name is changed, so the merged card's FN and N lines must follow it while every
    // other mapped line stays as it was.
    edit.after.record.Name = MakeField("Anna Jones");
    edit.after.notes = "met in Leeds";
    // Moves the contact to group 99, slot 4. The card carries these one higher, as the
    // X-TARNWICK-GROUP:100 and X-TARNWICK-SLOT:5 checks below show.
    edit.groupName.Name = MakeField("Family");
    edit.group = 99;
    edit.slot = 4;
    const QByteArray merged = MergedCard(server, edit, nullptr);

    // Each prefix compares every unfolded line starting with it. "X-PHONE" covers the line with
    // its own parameter, so dropped parameters would also fail.
    for (const char* prefix : {"VERSION", "UID", "ORG", "TEL", "ADR", "BDAY", "X-PHONE", "PHOTO"})
        EXPECT_EQ(LinesOf(merged, prefix), LinesOf(server, prefix)) << prefix;
    // The photo's lines byte for byte, folding included.
    const qsizetype at = server.indexOf("PHOTO");
    // The stretch from PHOTO up to END:VCARD must appear verbatim, so a merge that refolded or
    // re-encoded the photo fails here even when its unfolded content matches.
    EXPECT_TRUE(merged.contains(server.mid(at, server.indexOf("END:VCARD") - at)));
    EXPECT_EQ(LinesOf(merged, "FN"), QList<QByteArray>{"FN:Anna Jones\r"});
    // N is rebuilt from the single name field: the whole text in the first component and the other
    // four empty, replacing "Smith;Anna;;;".
    EXPECT_EQ(LinesOf(merged, "N:"), QList<QByteArray>{"N:Anna Jones;;;;\r"});
    EXPECT_EQ(LinesOf(merged, "NOTE"), QList<QByteArray>{"NOTE:met in Leeds\r"});
    // Categories of others stay; ours is added; the place travels.
    EXPECT_TRUE(merged.contains("CATEGORIES:Friends,Work\r\n"));
    EXPECT_TRUE(merged.contains("CATEGORIES:Family\r\n"));
    EXPECT_TRUE(merged.contains("X-TARNWICK-GROUP:100\r\n"));
    EXPECT_TRUE(merged.contains("X-TARNWICK-SLOT:5\r\n"));

    // Read back, it is the contact as edited.
    const ServerCard back = ReadServerCard(merged);
    ASSERT_TRUE(back.fits);
    // Reading the merged card must give exactly the edited version, so nothing the merge wrote is
    // lost on the way back.
    EXPECT_EQ(back.version(), edit.after);
}

TEST(CardSync, EachChangedFieldGoesIntoItsOwnLine) {
    const QByteArray server =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:x\r\nFN:Bob\r\nTEL;TYPE=work;PREF=1:555 1\r\n"
        "TEL;TYPE=cell:555 2\r\nitem1.EMAIL:bob@home.example\r\nitem1.X-ABLabel:Home\r\n"
        "CATEGORIES:Staff\r\nEND:VCARD\r\n";
    const ServerCard read = ReadServerCard(server);
    ASSERT_TRUE(read.fits);
    // Each case applies one change to the same 4.0 card. It then checks that the change lands in
    // the right line, keeping that line's parameters or item group.
    struct Case {
        const char* what;
        std::function<void(ContactVersion&)> change;
        // present must appear in the merged card and absent must not. An empty present skips the
        // first check, as for the emptied number.
        QByteArray present, absent;
        // False where reading the card back gives the same numbers in other
        // places (the next TEL becomes the main number).
        bool sameBack = true;
    } cases[] = {
        {"main number: its parameters stay",
         [](ContactVersion& v) { v.record.Number = MakeField("555 9"); },
         "TEL;TYPE=work;PREF=1:555 9\r\n", "555 1"},
        {"loose number changed in place",
         [](ContactVersion& v) { v.record.ExtraNumber[0] = MakeField("555 8"); },
         "TEL;TYPE=cell:555 8\r\n", "555 2"},
        {"loose entry renamed becomes an entry group",
         [](ContactVersion& v) { v.record.ExtraName[0] = MakeField("Cottage"); },
         "entry1.X-ABLabel:Cottage\r\nentry1.TEL:555 2\r\n", "TYPE=cell"},
        {"main number emptied", [](ContactVersion& v) { v.record.Number = BlankField(); }, "",
         "555 1", false},
        {"main email changed: its group and label stay",
         [](ContactVersion& v) { v.record.Email = MakeField("bob@new.example"); },
         "item1.EMAIL:bob@new.example\r\nitem1.X-ABLabel:Home\r\n", "bob@home"},
        {"moved to a group named Board: our old category out", [](ContactVersion&) {},
         "CATEGORIES:Board\r\n", "CATEGORIES:Staff"},
    };
    for (const Case& c : cases) {
        CardEdit edit;
        edit.before = read.version();
        edit.after = edit.before;
        c.change(edit.after);
        // Every case also moves the contact from the group named Staff to one named Board. So each
        // merged card both swaps that category and carries the case's own change.
        edit.oldGroupName = "Staff";
        edit.groupName.Name = MakeField("Board");
        const QByteArray merged = MergedCard(server, edit, nullptr);
        if (!c.present.isEmpty()) {
            EXPECT_TRUE(merged.contains(c.present)) << c.what << "\n" << merged.constData();
        }
        EXPECT_FALSE(merged.contains(c.absent)) << c.what << "\n" << merged.constData();
        // The UID line must survive each merge unchanged.
        EXPECT_TRUE(merged.contains("UID:x\r\n")) << c.what;
        const ServerCard back = ReadServerCard(merged);
        ASSERT_TRUE(back.fits) << c.what;
        if (c.sameBack) {
            EXPECT_EQ(back.version(), edit.after) << c.what;
        }
    }
}

TEST(CardSync, ACardFitsWhenEveryFieldItMapsFitsAndNumbersBeyondTheEntriesStayOnTheServer) {
    QByteArray many = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:m\r\nFN:Many\r\n";
    // Thirty numbers, TEL:555 0 to TEL:555 29. The card is still expected to fit, and an unrelated
    // edit must keep all of them.
    for (int i = 0; i < 30; ++i) many += "TEL:555 " + QByteArray::number(i) + "\r\n";
    many += "END:VCARD\r\n";
    const ServerCard m = ReadServerCard(many);
    EXPECT_TRUE(m.fits) << m.reasons.join("; ").toStdString();
    // An edit of the name keeps all 30 numbers on the server.
    CardEdit edit;
    edit.before = m.version();
    edit.after = edit.before;
    edit.after.record.Name = MakeField("Many More");
    EXPECT_EQ(LinesOf(MergedCard(many, edit, nullptr), "TEL").size(), 30);

    struct Case {
        const char* what;
        QByteArray card;
    } unfit[] = {
        {"no name", "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL:1\r\nEND:VCARD\r\n"},
        {"name too long",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + QByteArray(61, 'x') + "\r\nEND:VCARD\r\n"},
        {"not Windows-1252", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xe6\x9d\x8e\r\nEND:VCARD\r\n"},
        {"two cards", "BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:b\r\nEND:VCARD\r\n"},
        {"not a card", "<html>"},
    };
    // Every unfit card must also give at least one reason, not just a false fits.
    for (const Case& c : unfit) {
        const ServerCard r = ReadServerCard(c.card);
        EXPECT_FALSE(r.fits) << c.what;
        EXPECT_FALSE(r.reasons.isEmpty()) << c.what;
    }
}

TEST(CardSync, ANewCardIsTheExportsCardWithItsUid) {
    // The notes hold a CRLF, so the round trip below also checks that line breaks in notes survive
    // the card.
    ContactVersion v{BlankContact(), "line\r\n"};
    v.record.Name = MakeField("Cleo");
    GroupNameRecord g = BlankGroupName();
    g.Name = MakeField("Friends");
    // Places the contact in group 2, slot 7 with the given UID. The optional must hold a card for
    // the reads below.
    const std::optional<QByteArray> card = NewSlotCard(v, g, 2, 7, "urn:uuid:1", nullptr);
    ASSERT_TRUE(card);
    const ServerCard read = ReadServerCard(*card);
    EXPECT_EQ(read.uid, "urn:uuid:1");
    EXPECT_EQ(read.version(), v);
    // The place given to NewSlotCard comes back as read, 2 and 7.
    EXPECT_EQ(read.contact.group, 2);
    EXPECT_EQ(read.contact.slot, 7);
    EXPECT_TRUE(card->contains("CATEGORIES:Friends\r\n"));
    // Each call makes a fresh urn:uuid: identifier, so two calls never give the same UID.
    EXPECT_TRUE(NewCardUid().startsWith("urn:uuid:"));
    EXPECT_NE(NewCardUid(), NewCardUid());
}
