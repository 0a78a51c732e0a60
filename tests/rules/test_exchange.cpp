// Exchange as vCard: the mapping of a contact to a card and back, a round trip
// of whole groups to the byte, cards as other address books write them, cards
// and files that cannot be taken, an import that never overwrites, and the
// data folder the commands work on.
#include "rules/EditorRules.h"
#include "rules/Exchange.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/ExchangeFiles.h"
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"
#include "support/Fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstring>
#include <map>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tw;
using namespace tw::test;

namespace {

// A field of exactly these bytes, padded with spaces.
TextField Bytes(const QByteArray& b) {
    // Starts from a blank field and copies at most kTextFieldSize bytes. Longer input is cut, and
    // shorter input keeps the blank field's padding after it.
    TextField f = BlankField();
    std::copy_n(b.constData(), std::min<qsizetype>(b.size(), kTextFieldSize), f.begin());
    return f;
}

// Colours a contact may hold, palette or not.
const int32_t kOddColors[] = {0,      -1,         int32_t(0x80000005), 0x12345678,
                              kWhite, 0x00C0FFC0, 0x00FFFFFE,          int32_t(0xFF000000)};

// A contact with every field and all 25 entries filled, in Windows-1252 with
// the characters a card must escape, fields of exactly 60 bytes, leading
// spaces and the bytes Windows-1252 leaves undefined.
ContactRecord FullContact(int s) {
    ContactRecord r = BlankContact();
    // s % 8 walks through all eight colours, so neighbouring slots differ.
    r.Color = kOddColors[s % 8];
    r.Name = Bytes(QByteArray("Zo\xeb M\xfcller-") + QByteArray::number(s) + ", \"Jr.\"; \x80\x81");
    // Every third slot, from 0, gets a number of exactly 60 bytes, which fills the field with no
    // padding.
    r.Number = Bytes(s % 3 == 0 ? QByteArray(60, '9') : "+44 (20) 7946-" + QByteArray::number(s));
    // Every fifth slot, from 0, has no email, so empty fields also make the round trip.
    r.Email = Bytes(s % 5 == 0 ? QByteArray() : "z" + QByteArray::number(s) + "@caf\xe9.example");
    for (int e = 0; e < kExtraCount; ++e) {
        const QByteArray n = QByteArray::number(e);
        // Offsetting by the entry index gives each entry a colour different from its neighbours'.
        r.ExtraColor[size_t(e)] = kOddColors[(s + e) % 8];
        r.ExtraName[size_t(e)] =
            Bytes(e == 24 ? QByteArray(60, '\xe9') : "  Entry " + n + ", a\\b;c:d\t\x9d\xff");
        r.ExtraNumber[size_t(e)] = Bytes("0" + n + "1 234 " + QByteArray::number(s * 100 + e));
        r.ExtraEmail[size_t(e)] = Bytes("e" + n + "." + QByteArray::number(s) + "@example.org");
    }
    return r;
}

QByteArray FullNotes(int s) {
    // Writes s + 1 lines, each holding a tab and a backslash just before its CR LF.
    QByteArray n;
    for (int i = 0; i <= s; ++i)
        n += "Line " + QByteArray::number(i) + " caf\xe9 \x80\r\n\tx, y; z\\\r\n";
    // Slot 2 also gets 100 KiB of padding, so large notes travel too.
    if (s == 2) n += QByteArray(100 * 1024, 'n');
    return n;
}

// Every file of the folder and its bytes.
std::map<QString, QByteArray> Snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    // Hidden and system files are listed too, so any leftover temporary file makes two snapshots
    // differ. folder must end in a separator, since names are appended to it directly.
    for (const QString& n : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[n] = ReadBytes(folder + n);
    return files;
}

CardContact FromText(const QByteArray& text) {
    const Result<QList<VCard>> read = ReadVCards(text);
    // Each failed check also returns a default contact, so the caller never indexes an empty list
    // and only sees an empty record.
    EXPECT_TRUE(read) << read.error().reason.toStdString();
    if (!read) return {};
    const QList<VCard>& cards = *read;
    EXPECT_EQ(cards.size(), 1);
    if (cards.size() != 1) return {};
    EXPECT_TRUE(cards[0].error.isEmpty()) << cards[0].error.toStdString();
    return ContactFromCard(cards[0]);
}

QByteArray Card(const QByteArray& body) {
    // Every card made this way is version 4.0 with CR LF line ends, and body must end its own
    // lines with CR LF.
    return "BEGIN:VCARD\r\nVERSION:4.0\r\n" + body + "END:VCARD\r\n";
}

// text as UTF-16 with its byte-order mark, little- or big-endian; the text
// may hold surrogates that pair with nothing.
QByteArray Utf16(std::u16string_view text, bool littleEndian) {
    // The byte-order mark comes first. Each code unit is then written as two bytes in the chosen
    // order, with no check that surrogates pair.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const char16_t c : text) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

class ExchangeTest : public DataTest {
  protected:
    // data("") is the data folder itself, while vcf() places the card file beside it, outside the
    // data folder.
    QString folder() const { return data(""); }
    QString vcf(const QString& name = QStringLiteral("cards.vcf")) const { return path(name); }
    void putNotes(int g, int s, const QByteArray& b) {
        WriteBytes(NotesFilePath(folder(), g, s), b);
    }
    QByteArray recordBytes(int g, int s) {
        // A record is the kSize bytes at s times kSize in the group file.
        return ReadBytes(GroupFilePath(folder(), g))
            .mid(qsizetype(s) * ContactRecord::kSize, ContactRecord::kSize);
    }
    QString nameIn(int g, int s) { return FieldText(ReadGroupRecordOrExit(folder(), g, s).Name); }
    // The text always goes to the same cards.vcf and replaces the last import's file.
    ExchangeResult import(const QByteArray& text, int group) {
        WriteBytes(vcf(), text);
        return ImportVCards(folder(), vcf(), group);
    }
};

} // namespace

// Shows the writer's order: name, main number, the entries in index order as entryN with N one
// more than the index, then notes, group name, group and slot one-based (6 and 4 become 7 and 5),
// and the colour.
TEST(ExchangeMapping, ACardHoldsTheContactAsPropertiesOtherAddressBooksKnow) {
    ContactRecord r = BlankContact();
    r.Color = 0x00C0C0FF;
    r.Name = MakeField(QStringLiteral("Ren\u00e9e O'Brien, Jr."));
    r.Number = MakeField("+44 20 7946 0000");
    r.ExtraName[2] = MakeField("Office; main");
    r.ExtraNumber[2] = MakeField("555 0102");
    r.ExtraColor[2] = 0x0000FF00;
    r.ExtraEmail[24] = MakeField("last@example.org");
    // Entry 11 holds only a colour and is still written, while entries with nothing set are left
    // out.
    r.ExtraColor[10] = kBlack;
    GroupNameRecord g = BlankGroupName();
    // The group name's leading spaces do not reach CATEGORIES, and its comma is escaped there.
    g.Name = MakeField(QStringLiteral("  Friends, Family \u20ac"));
    QStringList warnings;
    const std::optional<VCard> card =
        CardFromContact(r, "First line\r\nsecond, with \\ and ;", g, 6, 4, &warnings);
    ASSERT_TRUE(card);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(WriteVCard(*card), "BEGIN:VCARD\r\n"
                                 "VERSION:4.0\r\n"
                                 "FN:Ren\xc3\xa9"
                                 "e O'Brien\\, Jr.\r\n"
                                 "TEL:+44 20 7946 0000\r\n"
                                 "entry3.X-ABLabel:Office; main\r\n"
                                 "entry3.TEL:555 0102\r\n"
                                 "entry3.X-TARNWICK-COLOR:0000FF00\r\n"
                                 "entry11.X-TARNWICK-COLOR:00000000\r\n"
                                 "entry25.EMAIL:last@example.org\r\n"
                                 "entry25.X-TARNWICK-COLOR:00FFFFFF\r\n"
                                 "NOTE:First line\\nsecond\\, with \\\\ and ;\r\n"
                                 "CATEGORIES:Friends\\, Family \xe2\x82\xac\r\n"
                                 "X-TARNWICK-GROUP:7\r\n"
                                 "X-TARNWICK-SLOT:5\r\n"
                                 "X-TARNWICK-COLOR:00C0C0FF\r\n"
                                 "END:VCARD\r\n");
}

TEST(ExchangeMapping, WhatACardCannotCarryIsLeftOutAndSaid) {
    // Control characters are dropped from a field with one warning per field. A name left empty by
    // that gives no card at all. Lone CR or LF in the notes become line breaks with a warning, and
    // a tab survives in the notes while a form feed does not.
    const struct {
        const char* what;
        QByteArray name, number, notes;
        bool card;
        QStringList warnings;
        QString fn, tel, note;
    } cases[] = {
        {"nothing", "Ann", "1", "a\r\nb", true, {}, "Ann", "1", "a\nb"},
        {"control characters in a field",
         "A\x01n\x1fn",
         "1\x7f",
         "",
         true,
         {"the name holds control characters", "the number holds control characters"},
         "Ann",
         "1",
         ""},
        {"a field of control characters only",
         "\x02\x03",
         "1",
         "",
         false,
         {"the name holds", "no name"},
         "",
         "",
         ""},
        {"lone line breaks in the notes",
         "Ann",
         "",
         "a\nb\rc\r\n",
         true,
         {"the notes hold line breaks other than CR LF"},
         "Ann",
         "",
         "a\nb\nc\n"},
        {"control characters in the notes",
         "Ann",
         "",
         "a\x0c\tb",
         true,
         {"the notes hold control characters"},
         "Ann",
         "",
         "a\tb"},
    };
    // Warnings are matched in order by their start only. The card's FN, TEL and NOTE values are
    // then compared with what survived.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContactRecord r = BlankContact();
        r.Name = Bytes(c.name);
        r.Number = Bytes(c.number);
        QStringList warnings;
        const std::optional<VCard> card =
            CardFromContact(r, c.notes, BlankGroupName(), 0, 0, &warnings);
        ASSERT_EQ(warnings.size(), c.warnings.size()) << warnings.join('\n').toStdString();
        for (int i = 0; i < warnings.size(); ++i)
            EXPECT_TRUE(warnings[i].startsWith(c.warnings[i])) << warnings[i].toStdString();
        // No card comes back when the name is nothing but control characters.
        ASSERT_EQ(card.has_value(), c.card);
        if (!card) continue;
        std::map<QString, QString> props;
        // Properties are keyed by name, so a name given twice keeps only its last value.
        for (const VCardProperty& p : card->properties) props[p.name] = p.value;
        EXPECT_EQ(props["FN"], c.fn);
        EXPECT_EQ(props["TEL"], c.tel);
        EXPECT_EQ(props["NOTE"], c.note);
    }
}

// Each card is read alone. A TEL marked preferred becomes the main number even when it comes last;
// otherwise the first TEL and first EMAIL are the main ones. The rest fill entries in the order
// met, labelled by X-ABLabel with its _$!< >!$_ wrapping stripped, or by TYPE values such as
// FAX,WORK.
TEST(ExchangeMapping, CardsAsOtherAddressBooksWriteThem) {
    struct Entry {
        int index;
        QString name, number, email;
    };
    const struct {
        const char* what;
        QByteArray text;
        QString name, number, email;
        std::vector<Entry> entries;
        QString notes;
        QStringList leftOut;
    } cases[] = {
        {"the vCard 4.0 example of RFC 6350",
         "BEGIN:VCARD\r\n"
         "VERSION:4.0\r\n"
         "FN:Simon Perreault\r\n"
         "N:Perreault;Simon;;;ing. jr,M.Sc.\r\n"
         "BDAY:--0203\r\n"
         "ANNIVERSARY:20090808T1430-0500\r\n"
         "GENDER:M\r\n"
         "LANG;PREF=1:fr\r\n"
         "LANG;PREF=2:en\r\n"
         "ORG;TYPE=work:Viagenie\r\n"
         "ADR;TYPE=work:;Suite D2-630;2875 Laurier;\r\n"
         " Quebec;QC;G1V 2M2;Canada\r\n"
         "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\n"
         "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\r\n"
         "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\n"
         "GEO;TYPE=work:geo:46.772673,-71.282945\r\n"
         "KEY;TYPE=work;VALUE=uri:\r\n"
         " http://www.viagenie.ca/simon.perreault/simon.asc\r\n"
         "TZ:-0500\r\n"
         "URL;TYPE=home:http://nomis80.org\r\n"
         "END:VCARD\r\n",
         "Simon Perreault",
         "+1-418-656-9254;ext=102",
         "simon.perreault@viagenie.ca",
         {{0, "work,cell,voice,video,text", "+1-418-262-6501", ""}},
         "",
         {"BDAY", "ANNIVERSARY", "GENDER", "LANG", "ORG", "ADR", "GEO", "KEY", "TZ", "URL"}},
        {"the first vCard 3.0 example of RFC 2426",
         "BEGIN:vCard\r\n"
         "VERSION:3.0\r\n"
         "FN:Frank Dawson\r\n"
         "ORG:Lotus Development Corporation\r\n"
         "ADR;TYPE=WORK,POSTAL,PARCEL:;;6544 Battleford Drive\r\n"
         " ;Raleigh;NC;27613-3502;U.S.A.\r\n"
         "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\r\n"
         "TEL;TYPE=FAX,WORK:+1-919-676-9564\r\n"
         "EMAIL;TYPE=INTERNET,PREF:Frank_Dawson@Lotus.com\r\n"
         "EMAIL;TYPE=INTERNET:fdawson@earthlink.net\r\n"
         "URL:http://home.earthlink.net/~fdawson\r\n"
         "END:vCard\r\n",
         "Frank Dawson",
         "+1-919-676-9515",
         "Frank_Dawson@Lotus.com",
         {{0, "FAX,WORK", "+1-919-676-9564", ""}, {1, "", "", "fdawson@earthlink.net"}},
         "",
         {"ORG", "ADR", "URL"}},
        {"the second vCard 3.0 example of RFC 2426",
         "BEGIN:vCard\r\n"
         "VERSION:3.0\r\n"
         "FN:Tim Howes\r\n"
         "ORG:Netscape Communications Corp.\r\n"
         "ADR;TYPE=WORK:;;501 E. Middlefield Rd.;Mountain View;\r\n"
         " CA; 94043;U.S.A.\r\n"
         "TEL;TYPE=VOICE,MSG,WORK:+1-415-937-3419\r\n"
         "TEL;TYPE=FAX,WORK:+1-415-528-4164\r\n"
         "EMAIL;TYPE=INTERNET:howes@netscape.com\r\n"
         "END:vCard\r\n",
         "Tim Howes",
         "+1-415-937-3419",
         "howes@netscape.com",
         {{0, "FAX,WORK", "+1-415-528-4164", ""}},
         "",
         {"ORG", "ADR"}},
        {"vCard 2.1: bare parameters, quoted-printable, a charset, LF line ends",
         "BEGIN:VCARD\n"
         "VERSION:2.1\n"
         "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\n"
         "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller\n"
         "TEL;HOME;VOICE:+49 30 1234567\n"
         "TEL;CELL:+49 170 7654321\n"
         "EMAIL;INTERNET:juergen@example.de\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE:Nummer f=C3=BCr Notf=C3=A4lle.=0D=0A=\n"
         "Zweite Zeile=0D=0A=E2=82=AC 5\n"
         "END:VCARD\n",
         QStringLiteral("J\u00fcrgen M\u00fcller"),
         "+49 30 1234567",
         "juergen@example.de",
         {{0, "CELL", "+49 170 7654321", ""}},
         QStringLiteral("Nummer f\u00fcr Notf\u00e4lle.\nZweite Zeile\n\u20ac 5"),
         {}},
        {"labelled item groups, a preferred number last",
         "BEGIN:VCARD\r\n"
         "VERSION:3.0\r\n"
         "FN:Anne Example\r\n"
         "item1.TEL:+44 20 7946 0001\r\n"
         "item1.X-ABLabel:_$!<Mobile>!$_\r\n"
         "item2.EMAIL;type=INTERNET:anne@home.example\r\n"
         "item3.EMAIL;type=INTERNET:anne@work.example\r\n"
         "item3.X-ABLabel:Work\\, Desk\r\n"
         "TEL;type=WORK;type=pref:+44 20 7946 0000\r\n"
         "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==\r\n"
         "END:VCARD\r\n",
         "Anne Example",
         "+44 20 7946 0000",
         "anne@home.example",
         {{0, "Mobile", "+44 20 7946 0001", ""}, {1, "Work, Desk", "", "anne@work.example"}},
         "",
         {"PHOTO"}},
        {"this program's own entries, with names and escapes in any case",
         Card("FN:  Indented\\, \\\"quoted\\\"\r\n"
              "NOTE:one\\ntwo\\, three\\; four \\\\ five\r\n"
              "ENTRY3.tel:03\r\n"
              "entry3.X-ABLABEL:Three\r\n"
              "entry25.EMAIL:e25@example.org\r\n"
              "entry26.TEL:26\r\n"
              "TEL:main\r\n"),
         "  Indented, \\\"quoted\\\"",
         "main",
         "",
         {{0, "", "26", ""}, {2, "Three", "03", ""}, {24, "", "", "e25@example.org"}},
         "one\ntwo, three; four \\ five",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CardContact got = FromText(c.text);
        EXPECT_TRUE(got.problems.isEmpty()) << got.problems.join('\n').toStdString();
        // Leading spaces of FN are kept, and \" is no escape, so its backslashes stay in the name.
        EXPECT_EQ(FieldText(got.record.Name), c.name);
        EXPECT_EQ(FieldText(got.record.Number), c.number);
        EXPECT_EQ(FieldText(got.record.Email), c.email);
        // The expected record is blank apart from the fields set here, so any colour or entry not
        // listed must come out blank.
        ContactRecord expected = BlankContact();
        expected.Name = got.record.Name;
        expected.Number = got.record.Number;
        expected.Email = got.record.Email;
        // entry26 has no entry of its own among 25, so its number lands in the first free one,
        // index 0, while ENTRY3 and entry25 keep indexes 2 and 24 whatever the case of their
        // names.
        for (const Entry& e : c.entries) {
            expected.ExtraName[size_t(e.index)] = MakeField(e.name);
            expected.ExtraNumber[size_t(e.index)] = MakeField(e.number);
            expected.ExtraEmail[size_t(e.index)] = MakeField(e.email);
        }
        EXPECT_EQ(got.record, expected);
        EXPECT_EQ(NotesFromFile(got.notes), c.notes);
        // Each property that is not taken is named once, in the order first met: LANG appears
        // twice in the first card and is listed once.
        EXPECT_EQ(got.leftOut, c.leftOut);
        // Without X-TARNWICK-GROUP and X-TARNWICK-SLOT the card names no place, shown as -1.
        EXPECT_EQ(got.group, -1);
        EXPECT_EQ(got.slot, -1);
    }
}

TEST(ExchangeMapping, CardsThatCannotBecomeAContactSayWhy) {
    QByteArray manyNumbers;
    // 28 TELs are one main number and 25 entries, with 2 left over.
    for (int i = 0; i < 28; ++i) manyNumbers += "TEL:" + QByteArray::number(i) + "\r\n";
    const struct {
        const char* what;
        QByteArray card;
        const char* why;
    } cases[] = {
        {"no FN", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John;;;\r\nEND:VCARD\r\n", "no name (FN)"},
        {"a blank FN", Card("FN:   \r\n"), "no name (FN)"},
        {"a name of 61 bytes", Card("FN:" + QByteArray(61, 'n') + "\r\n"),
         "the name is 61 bytes long, more than the 60 a field holds"},
        {"an entry's number of 61 bytes",
         Card("FN:A\r\nentry3.TEL:" + QByteArray(61, '1') + "\r\n"),
         "the number of entry 3 is 61 bytes long"},
        {"a character Windows-1252 lacks", Card("FN:A\r\nTEL:555 \xf0\x9f\x98\x80\r\n"),
         "the number holds \xe2\x80\x9c\xf0\x9f\x98\x80\xe2\x80\x9d (U+1F600), which "
         "Windows-1252 cannot hold"},
        {"the same in an entry's email", Card("FN:A\r\nEMAIL:a@b\r\nEMAIL:\xce\xa9@b\r\n"),
         "the email of entry 1 holds \xe2\x80\x9c\xce\xa9\xe2\x80\x9d (U+03A9)"},
        {"the same in the notes", Card("FN:A\r\nNOTE:done \xe2\x9c\x93\r\n"),
         "the notes hold \xe2\x80\x9c\xe2\x9c\x93\xe2\x80\x9d (U+2713)"},
        {"a line break in a name", Card("FN:two\\nlines\r\n"),
         "the name holds a control character (U+000A)"},
        {"a control character",
         Card("FN:a\x01"
              "b\r\n"),
         "the name holds a control character (U+0001)"},
        {"more numbers than entries", Card("FN:A\r\n" + manyNumbers), "it has 2 more numbers"},
        {"two numbers in one entry", Card("FN:A\r\nentry2.TEL:1\r\nentry2.TEL:2\r\n"),
         "entry 2 has two TEL properties"},
        {"a name that is not UTF-8", Card("FN:caf\xe9\r\n"),
         "the name (FN) (line 3) cannot be read"},
        {"an unknown charset", Card("NOTE;CHARSET=X-MARTIAN:\xe9\r\nFN:A\r\n"),
         "the notes (line 3) cannot be read: its charset X-MARTIAN"},
        {"a colour that is no colour", Card("FN:A\r\nX-TARNWICK-COLOR:white\r\n"),
         "its colour (\xe2\x80\x9cwhite\xe2\x80\x9d) is not 8 hexadecimal digits"},
        {"an entry's colour", Card("FN:A\r\nentry4.X-TARNWICK-COLOR:12\r\n"),
         "the colour of entry 4"},
        {"a slot out of range", Card("FN:A\r\nX-TARNWICK-GROUP:1\r\nX-TARNWICK-SLOT:31\r\n"),
         "its X-TARNWICK-SLOT (\xe2\x80\x9c"
         "31\xe2\x80\x9d) is not a number from 1 to 30"},
        {"a group out of range", Card("FN:A\r\nX-TARNWICK-GROUP:0\r\nX-TARNWICK-SLOT:1\r\n"),
         "from 1 to 100"},
        {"an unknown version", "BEGIN:VCARD\r\nVERSION:5.0\r\nFN:A\r\nEND:VCARD\r\n",
         "its VERSION 5.0 is not one"},
        // UTF-16 with a surrogate that pairs with nothing: the character it
        // stood for is lost, which the name never silently is.
        {"a lone high surrogate in UTF-16",
         Utf16(u"BEGIN:VCARD\r\nFN:Ann \xD83D Lee\r\nEND:VCARD\r\n", true),
         "the name holds \xe2\x80\x9c\xef\xbf\xbd\xe2\x80\x9d (U+FFFD), which Windows-1252 cannot "
         "hold"},
        {"a lone low surrogate in big-endian UTF-16",
         Utf16(u"BEGIN:VCARD\r\nFN:\xDE00"
               u"Ann\r\nEND:VCARD\r\n",
               false),
         "the name holds \xe2\x80\x9c\xef\xbf\xbd\xe2\x80\x9d (U+FFFD)"},
        {"a high surrogate cut off at the end of a value",
         Utf16(u"BEGIN:VCARD\r\nFN:A\r\nNOTE:x\xD800\r\nEND:VCARD\r\n", true),
         "the notes hold \xe2\x80\x9c\xef\xbf\xbd\xe2\x80\x9d (U+FFFD)"},
    };
    // Each card must give exactly one problem, matched by a part of its text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CardContact got = FromText(c.card);
        ASSERT_EQ(got.problems.size(), 1) << got.problems.join('\n').toStdString();
        EXPECT_TRUE(got.problems[0].contains(QString::fromUtf8(c.why)))
            << got.problems[0].toStdString();
    }

    // At the limits: 60 bytes (and spaces after them, which pad a field
    // anyway), 1 + 25 numbers, notes at the editor's size.
    const CardContact padded = FromText(Card("FN:" + QByteArray(60, 'n') + "    \r\n"));
    EXPECT_TRUE(padded.problems.isEmpty());
    // The trailing spaces vanish into the field's padding, so the 60-byte name is taken as it is.
    EXPECT_EQ(padded.record.Name, MakeField(QString(60, 'n')));
    const QByteArray notes(int(kMaxEditorNotesBytes), 'x');
    // TEL:0 to TEL:25 are 26 numbers, exactly one main number and 25 entries.
    QByteArray fits = Card("FN:" + QByteArray(60, 'n') + "\r\n" +
                           manyNumbers.left(manyNumbers.indexOf("TEL:26")));
    EXPECT_TRUE(FromText(fits).problems.isEmpty());
    EXPECT_TRUE(FromText(Card("FN:A\r\nNOTE:" + notes + "\r\n")).problems.isEmpty());
    // One byte past kMaxEditorNotesBytes is refused with a problem of its own.
    const CardContact tooMuch = FromText(Card("FN:A\r\nNOTE:" + notes + "x\r\n"));
    ASSERT_EQ(tooMuch.problems.size(), 1);
    EXPECT_TRUE(tooMuch.problems[0].contains("the notes are 9 MB"));
}

// groups[0] is group 6 with every slot filled; group 41 keeps slots empty between 0, 3, 17 and 29.
TEST_F(ExchangeTest, WholeGroupsComeBackToTheByte) {
    // A full group, and one with slots left empty between its contacts.
    struct Group {
        int index;
        std::vector<int> filled;
    } groups[] = {{6, {}}, {41, {0, 3, 17, 29}}};
    for (int s = 0; s < kSlotsPerGroup; ++s) groups[0].filled.push_back(s);
    GroupNameRecord named = BlankGroupName();
    // The group name holds a comma, a semicolon, a backslash and spaces at both ends, and it is
    // bold.
    named.Name = Bytes(" Friends, Family; \x80\\ ");
    named.Bold = 1;
    WriteGroupNameOrExit(folder(), 6, named);

    for (const Group& g : groups) {
        SCOPED_TRACE(g.index);
        for (int s : g.filled) {
            WriteContactOrExit(folder(), g.index, s, FullContact(s));
            // Slot 0 has no notes file, slot 1 an empty one.
            if (s > 0) putNotes(g.index, s, s == 1 ? QByteArray() : FullNotes(s));
        }
        // The snapshot is taken before the export, so comparing it afterwards shows the export
        // wrote nothing into the data folder.
        const std::map<QString, QByteArray> before = Snapshot(folder());

        const ExchangeResult out = ExportVCards(folder(), vcf());
        EXPECT_EQ(out.exitCode(), 0) << out.errors.join('\n').toStdString();
        EXPECT_EQ(out.done, int(g.filled.size()));
        EXPECT_EQ(Snapshot(folder()), before) << "the export changed a data file";

        // The group's files go before the import, so every slot is empty and each card can go back
        // to the slot it names.
        DeleteGroupFiles(folder(), g.index);
        const ExchangeResult in = ImportVCards(folder(), vcf(), g.index);
        EXPECT_EQ(in.exitCode(), 0) << in.errors.join('\n').toStdString();
        EXPECT_EQ(in.done, int(g.filled.size()));
        // The report counts groups from 1, so index 6 is reported as group 7.
        EXPECT_EQ(in.report.value(0).toStdString(),
                  QStringLiteral("Imported %1 contacts into group %2; 0 did not fit; 0 skipped.")
                      .arg(g.filled.size())
                      .arg(g.index + 1)
                      .toStdString());
        const QString file = GroupFileName(g.index);
        // The rebuilt group file must match the first one byte for byte, padding and colours
        // included.
        EXPECT_EQ(ReadBytes(folder() + file), before.at(file));
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            const QString notes = NotesFilePath(folder(), g.index, s);
            const QString name = notes.mid(folder().size());
            // A missing notes file comes back empty.
            EXPECT_EQ(ReadBytes(notes), before.count(name) ? before.at(name) : QByteArray())
                << name.toStdString();
        }
        // Deleting again keeps this group out of the next group's export, whose count would
        // otherwise grow.
        DeleteGroupFiles(folder(), g.index);
    }
    // The group name record is still the one written at the start.
    EXPECT_EQ(ReadGroupNameOrExit(folder(), 6), named);
}

TEST_F(ExchangeTest, ImportFillsOnlyEmptySlotsInOrderAndNeverOverwrites) {
    // Slots 0, 2 and 5 hold contacts; slot 7 has a blank name, so it is empty
    // whatever else its record holds.
    for (int s : {0, 2, 5}) {
        WriteContactOrExit(folder(), 3, s, FullContact(s));
        putNotes(3, s, "precious notes");
    }
    ContactRecord leftover = BlankContact();
    leftover.Number = MakeField("555");
    WriteContactOrExit(folder(), 3, 7, leftover);
    // The raw bytes of the taken slots are kept to show later that nothing touched them.
    const QByteArray kept[] = {recordBytes(3, 0), recordBytes(3, 2), recordBytes(3, 5)};

    QByteArray text;
    // Its own slot 3 is taken: it goes where the others go.
    text += Card("FN:Claims 3\r\nX-TARNWICK-GROUP:4\r\nX-TARNWICK-SLOT:3\r\n");
    text += Card("FN:One\r\nNOTE:n1\r\n");
    // Its own slot 10 is empty: it goes back there.
    text += Card("FN:Back home\r\nX-TARNWICK-GROUP:4\r\nX-TARNWICK-SLOT:10\r\n");
    // From another group: treated as any card.
    text += Card("FN:Elsewhere\r\nX-TARNWICK-GROUP:9\r\nX-TARNWICK-SLOT:2\r\n");
    text += Card("FN:Two\r\n");
    text += Card("FN:Three\r\n");
    // The cards' group 4 is index 3, the group imported into.
    const ExchangeResult r = import(text, 3);
    EXPECT_EQ(r.exitCode(), 0) << r.errors.join('\n').toStdString();
    EXPECT_EQ(r.done, 6);

    // Empty slots are 1, 3, 4, 6, 7, 8 onward. Claims 3 names index 2, which is taken, and gets 1;
    // One gets 3; Back home returns to index 9; Elsewhere gets 4; Two gets 6; Three gets 7.
    const std::map<int, QString> expected = {{1, "Claims 3"}, {3, "One"},   {4, "Elsewhere"},
                                             {6, "Two"},      {7, "Three"}, {9, "Back home"}};
    for (int s = 0; s < kSlotsPerGroup; ++s) {
        SCOPED_TRACE(s);
        if (s == 0 || s == 2 || s == 5) {
            EXPECT_EQ(recordBytes(3, s), kept[s == 0 ? 0 : s == 2 ? 1 : 2]);
            EXPECT_EQ(ReadBytes(NotesFilePath(folder(), 3, s)), "precious notes");
        } else {
            EXPECT_EQ(nameIn(3, s), expected.count(s) ? expected.at(s) : QString());
        }
    }
    EXPECT_EQ(ReadBytes(NotesFilePath(folder(), 3, 3)), "n1");
    // Slot 7's leftover number is gone, because the new contact replaced the whole record.
    EXPECT_EQ(FieldText(ReadGroupRecordOrExit(folder(), 3, 7).Number), "");

    // The group again: 21 slots are left for 25 cards.
    QByteArray more;
    for (int i = 0; i < 25; ++i) more += Card("FN:More " + QByteArray::number(i) + "\r\n");
    const ExchangeResult second = import(more, 3);
    // 21 cards fit and 4 do not, and any card that does not fit makes the exit code 1.
    EXPECT_EQ(second.done, 21);
    EXPECT_EQ(second.notFitted, 4);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(
        second.errors.join('\n').contains("4 cards did not fit: group 4 has no empty slot"));
    EXPECT_EQ(second.report.value(0),
              "Imported 21 contacts into group 4; 4 did not fit; 0 skipped.");

    // Full now: nothing changes at all.
    const std::map<QString, QByteArray> full = Snapshot(folder());
    const ExchangeResult third = import(Card("FN:No room\r\n"), 3);
    EXPECT_EQ(third.done, 0);
    EXPECT_EQ(third.notFitted, 1);
    EXPECT_EQ(Snapshot(folder()), full);
}

TEST_F(ExchangeTest, CardsThatCannotBeTakenAreSkippedAndTheOthersImported) {
    const QByteArray text = Card("FN:First\r\nNOTE:kept\r\n") +
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nameless;No\r\nEND:VCARD\r\n" +
                            Card("FN:Long\r\nEMAIL:" + QByteArray(70, 'e') + "@example.org\r\n") +
                            Card("FN:Greek \xce\xa9\r\nNOTE:notes\r\n") + Card("FN:Last\r\n") +
                            "BEGIN:VCARD\r\nFN:Cut off\r\n";
    const ExchangeResult r = import(text, 0);
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(r.skipped, 4);
    EXPECT_EQ(r.exitCode(), 1);
    const QStringList& e = r.errors;
    ASSERT_EQ(e.size(), 4) << e.join('\n').toStdString();
    EXPECT_TRUE(e[0].startsWith("card 2 (line 6): it has no name (FN); not imported"))
        << e[0].toStdString();
    // The email is 70 + 12 = 82 bytes, more than the 60 a field holds.
    EXPECT_TRUE(e[1].startsWith(u"card 3 (line 10) \u201CLong\u201D: the email is 82 bytes long"))
        << e[1].toStdString();
    EXPECT_TRUE(e[2].contains(u"\u201CGreek \u03a9\u201D: the name holds")) << e[2].toStdString();
    EXPECT_TRUE(e[3].contains("card 6 (line 24): the file ends before its END:VCARD"))
        << e[3].toStdString();
    EXPECT_EQ(nameIn(0, 0), "First");
    EXPECT_EQ(nameIn(0, 1), "Last");
    EXPECT_EQ(ReadBytes(NotesFilePath(folder(), 0, 0)), "kept");
    // Nothing of a skipped card was written.
    QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    // Group0.dat holds the records, and Group0.0 and Group0.1 the notes of slots 0 and 1; Last
    // gets a notes file even though its card had no NOTE.
    EXPECT_EQ(files, QStringList({"Group0.0", "Group0.1", "Group0.dat"}));
}

// True when a terminal shows every character of text as it is: no control
// character, no invisible formatting (bidirectional overrides among them), no
// line or paragraph separator, no surrogate that pairs with nothing.
bool SafeToPrint(const QString& text) {
    // A high surrogate followed by a low one is a whole character and is stepped over as a pair.
    // Any other surrogate falls to the category check.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // Tab and the other C0 and C1 controls are Other_Control, and direction overrides and
        // isolates are Other_Format, so each of them fails here.
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

TEST_F(ExchangeTest, MessagesAboutCardsAreSafeToPrint) {
    // 1 MiB of one letter checks that long values are cut short in messages.
    const QByteArray huge(1 << 20, 'h');
    const struct {
        const char* what;
        QByteArray card;
        // What the message shows of the card, escaped where it must be.
        const char* shown;
    } cases[] = {
        {"a title change",
         Card("FN:\x1b]0;owned\x07"
              "Ann\r\n"),
         "\\x1B]0;owned\\x07Ann"},
        {"a cleared screen", Card("FN:\x1b[2J\x1b[HAnn\r\n"), "\\x1B[2J\\x1B[HAnn"},
        {"a forged result line", Card("FN:Ann\\nImported 30 contacts into group 1.\r\n"),
         "Ann\\nImported 30 contacts into group 1."},
        {"a carriage return", Card("FN;ENCODING=QUOTED-PRINTABLE:Ann=0DBob\r\n"), "Ann\\rBob"},
        {"a zero byte", Card("FN;ENCODING=QUOTED-PRINTABLE:Ann=00 and the rest\r\n"),
         "Ann\\x00 and the rest"},
        {"a tab and a delete", Card("FN:Ann\tLee\x7f\r\n"), "Ann\\tLee\\x7F"},
        {"a C1 control",
         Card("FN:Ann\xc2\x9b"
              "2J\r\n"),
         "Ann\\x9B2J"},
        {"a right-to-left override",
         Card("FN:Ann\xe2\x80\xae"
              "fdp.exe\r\n"),
         "Ann\\u202Efdp.exe"},
        {"a line separator",
         Card("FN:Ann\xe2\x80\xa8"
              "Bob\r\n"),
         "Ann\\u2028Bob"},
        {"a name of 1 MB", Card("FN:" + huge + "\r\n"), "hhhhhhhhhh\u2026"},
        {"a version of 1 MB", "BEGIN:VCARD\r\nVERSION:" + huge + "\x1b[2J\r\nFN:A\r\nEND:VCARD\r\n",
         "its VERSION hhhh"},
        {"a colour of 1 MB", Card("FN:A\r\nX-TARNWICK-COLOR:\x1b[2J" + huge + "\r\n"),
         "its colour (\u201C\\x1B[2Jhhh"},
        {"a slot of 1 MB", Card("FN:A\r\nX-TARNWICK-GROUP:1\r\nX-TARNWICK-SLOT:" + huge + "\r\n"),
         "its X-TARNWICK-SLOT (\u201Chhh"},
        {"an entry's colour", Card("FN:A\r\nentry2.X-TARNWICK-COLOR:\x1b[2J\r\n"),
         "the colour of entry 2 (\u201C\\x1B[2J\u201D)"},
        {"a charset of 1 MB", Card("FN;CHARSET=X-" + huge + ":caf\xe9\r\n"), "its charset X-hhh"},
        {"a character Windows-1252 lacks that hides itself",
         Card("FN:Ann\xe2\x81\xa6"
              "Bob\r\n"),
         "holds \u201C\\u2066\u201D (U+2066)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ExchangeResult r = import(c.card, 0);
        EXPECT_EQ(r.skipped, 1);
        ASSERT_EQ(r.errors.size(), 1) << r.errors.join('\n').toStdString();
        const QString& e = r.errors[0];
        EXPECT_TRUE(e.startsWith("card 1 (line 1)")) << e.toStdString();
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.shown))) << e.toStdString();
        EXPECT_TRUE(SafeToPrint(e)) << e.toStdString();
        EXPECT_TRUE(e.endsWith("; not imported")) << e.toStdString();
        // However large the value, the whole message stays under 1000 characters.
        EXPECT_LT(e.size(), 1000);
        EXPECT_TRUE(SafeToPrint(r.report.join(' ')));
    }
}

TEST_F(ExchangeTest, FilesThatAreNoVCardAreRefusedWithNothingWritten) {
    QByteArray junk(64 * 1024, '\0');
    // Seed 100 makes the junk the same on every run.
    QRandomGenerator rng(100);
    for (char& b : junk) b = char(rng.bounded(256));
    // Byte 10 is forced to zero, so the file holds at least one zero byte.
    junk[10] = '\0';
    WriteBytes(path("junk.vcf"), junk);
    WriteBytes(path("letter.vcf"), "Dear Anne,\r\nmy new number is 555 0101.\r\n");
    WriteBytes(path("empty.vcf"), "");
    {
        // 100 MB, all of it a hole in the file: refused before it is read.
        QFile big(path("big.vcf"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(100) << 20));
    }
    // A folder named like a card file.
    QDir().mkpath(path("folder.vcf"));
    WriteContactOrExit(folder(), 5, 0, FullContact(0));
    const std::map<QString, QByteArray> before = Snapshot(folder());

    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"junk.vcf", "binary data"},
        {"letter.vcf", "no vCard in it"},
        {"empty.vcf", "no vCard in it"},
        {"big.vcf", "it is 100 MB, and an import reads files of up to 64 MB"},
        {"folder.vcf", "not a regular file"},
        {"missing.vcf", "No such file or directory"},
    };
    // Each file is refused as a whole: one error naming its path, no report, and the data folder
    // as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ExchangeResult r = ImportVCards(folder(), path(c.file), 5);
        EXPECT_EQ(r.done, 0);
        EXPECT_EQ(r.skipped, 0);
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_TRUE(r.errors[0].startsWith(path(c.file) + " is not imported: "));
        EXPECT_TRUE(r.errors[0].contains(c.why)) << r.errors[0].toStdString();
        EXPECT_TRUE(r.report.isEmpty());
        EXPECT_EQ(Snapshot(folder()), before);
    }
}

TEST_F(ExchangeTest, AContactThatCannotBeSavedStopsTheImportWithNothingHalfWritten) {
    // Slot 0 of group 2 is taken, so the first card goes to index 1, reported as slot 2.
    WriteContactOrExit(folder(), 2, 0, FullContact(0));
    const std::map<QString, QByteArray> before = Snapshot(folder());
    WriteBytes(vcf(),
               Card("FN:Big notes\r\nNOTE:" + QByteArray(ContactRecord::kSize * 31, 'x') + "\r\n") +
                   Card("FN:Next\r\n"));
    // r lives outside the block, so the size limit ends before the snapshot reads the folder.
    ExchangeResult r;
    {
        // The disk is full for anything past what the group file holds.
        const FileSizeLimit diskFull(ContactRecord::kSize * kSlotsPerGroup);
        r = ImportVCards(folder(), vcf(), 2);
    }
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.exitCode(), 1);
    ASSERT_FALSE(r.errors.isEmpty());
    EXPECT_TRUE(r.errors[0].contains(u"\u201CBig notes\u201D could not be saved in slot 2"))
        << r.errors[0].toStdString();
    EXPECT_TRUE(r.errors[0].contains("the import stops here"));
    // The failed card left neither notes nor a record, and the second card was never reached.
    EXPECT_EQ(Snapshot(folder()), before);
}

TEST_F(ExchangeTest, ExportReadsTheFilesAsTheyAreAndSaysWhatItCannotCarry) {
    // An empty data folder: an empty file, and still no data file.
    ExchangeResult r = ExportVCards(folder(), vcf());
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_EQ(r.report, QStringList({"Exported 0 contacts from 0 groups to " + vcf() + "."}));
    EXPECT_TRUE(Snapshot(folder()).empty());
    EXPECT_EQ(ReadBytes(vcf()), "");
    // A new export file is made with mode 0600, even when it is empty.
    EXPECT_EQ(FileMode(vcf()), 0600);

    ContactRecord odd = BlankContact();
    odd.Name = Bytes("Tab\tand\x01"
                     "bell");
    // Index 4 of group 9 is reported as group 10, slot 5.
    WriteContactOrExit(folder(), 9, 4, odd);
    WriteContactOrExit(folder(), 9, 5, FullContact(5));
    {
        // Notes larger than the editor opens, all a hole in the file.
        QFile big(NotesFilePath(folder(), 9, 5));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte past kMaxEditorNotesBytes makes the notes too large to export, yet the contact
        // still goes out without them.
        ASSERT_TRUE(big.resize(kMaxEditorNotesBytes + 1));
    }
    const std::map<QString, QByteArray> before = Snapshot(folder());
    r = ExportVCards(folder(), vcf());
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(r.exitCode(), 1);
    ASSERT_EQ(r.errors.size(), 2) << r.errors.join('\n').toStdString();
    EXPECT_TRUE(r.errors[0].startsWith(u"group 10, slot 5 (\u201CTab\\tand\\x01bell\u201D): the "
                                       "name holds control characters"))
        << r.errors[0].toStdString();
    EXPECT_TRUE(r.errors[1].contains("group 10, slot 6")) << r.errors[1].toStdString();
    EXPECT_TRUE(r.errors[1].contains("its notes are 9 MB")) << r.errors[1].toStdString();
    EXPECT_EQ(Snapshot(folder()), before);
    const Result<QList<VCard>> read = ReadVCards(ReadBytes(vcf()));
    ASSERT_TRUE(read);
    const QList<VCard>& cards = *read;
    ASSERT_EQ(cards.size(), 2);
    // The tab stays in the exported name, and the control character is dropped.
    EXPECT_EQ(ContactFromCard(cards[0]).name, "Tab\tandbell");
    EXPECT_TRUE(ContactFromCard(cards[1]).notes.isEmpty());

    // Never into the data folder, and a file that cannot be written is said.
    r = ExportVCards(folder(), data("Group9.dat"));
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(r.errors.value(0).contains("lies in the data folder"));
    EXPECT_EQ(Snapshot(folder()), before);
    // A missing parent folder fails at writing, and then no report is given.
    r = ExportVCards(folder(), path("no/such/folder/out.vcf"));
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_TRUE(r.errors.last().contains("cannot be written: No such file or directory"))
        << r.errors.last().toStdString();
    EXPECT_TRUE(r.report.isEmpty());
}

// What is at a path, without following a link there: its kind, and where a
// link points.
QString KindAt(const QString& path) {
    struct stat st {};
    // lstat looks at the path itself, so a link is reported as a link whether or not its target
    // exists.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode)) return "link to " + QFile::symLinkTarget(path);
    if (S_ISREG(st.st_mode)) return QStringLiteral("file");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("fifo");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("socket");
    // Anything else left, block or character device, counts as a device.
    return QStringLiteral("device");
}

TEST_F(ExchangeTest, ExportReplacesOnlyARegularFileOrMakesANewOne) {
    WriteContactOrExit(folder(), 0, 0, FullContact(1));
    const QString at = path("targets/");
    QDir().mkpath(at + "folder");
    WriteBytes(path("elsewhere.vcf"), "someone else's file");
    ASSERT_EQ(::mkfifo(QFile::encodeName(at + "fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at + "fifo", at + "link-to-fifo"));
    ASSERT_TRUE(QFile::link(at + "folder", at + "link-to-folder"));
    // Never /dev/null itself: a test run as root would lose the system's.
    ASSERT_TRUE(QFile::link("/dev/null", at + "link-to-null"));
    // Making a device node needs privilege, and when it fails the "null" case is skipped.
    const bool device =
        ::mknod(QFile::encodeName(at + "null").constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    // Binding the socket leaves a socket file at the path for the export to meet.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(at + "socket");
    ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    WriteBytes(at + "old.vcf", "an older export");
    ASSERT_TRUE(QFile::link(path("elsewhere.vcf"), at + "link-to-file"));
    ASSERT_TRUE(QFile::link(at + "gone.vcf", at + "dangling"));

    const struct {
        const char* target;
        // Empty when the export is written; else what the refusal says.
        const char* refused;
    } cases[] = {
        {"fifo", "it is a named pipe, not a regular file"},
        {"link-to-fifo", "it is a named pipe, not a regular file"},
        {"link-to-null", "it is a device, not a regular file"},
        {"null", "it is a device, not a regular file"},
        {"socket", "it is a socket, not a regular file"},
        {"folder", "it is a folder, not a regular file"},
        {"link-to-folder", "it is a folder, not a regular file"},
        // Written: a regular file, a new one, and a link, which the export
        // replaces without writing to what it points at.
        {"old.vcf", ""},
        {"new.vcf", ""},
        {"link-to-file", ""},
        {"dangling", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        if (QLatin1String(c.target) == QLatin1String("null") && !device) continue;
        const QString target = at + c.target;
        const QString kind = KindAt(target);
        const ExchangeResult r = ExportVCards(folder(), target);
        // A refusal text marks a target that must be left exactly as it was.
        if (*c.refused) {
            EXPECT_EQ(r.exitCode(), 1);
            EXPECT_EQ(r.done, 0);
            EXPECT_TRUE(r.report.isEmpty());
            EXPECT_EQ(r.errors, QStringList{target + " cannot be written: " + c.refused});
            // The refused target is still the same kind of thing, so a link is still a link.
            EXPECT_EQ(KindAt(target), kind);
        } else {
            EXPECT_EQ(r.exitCode(), 0) << r.errors.join('\n').toStdString();
            EXPECT_EQ(r.done, 1);
            // A link target ends up as a plain file in the link's place.
            EXPECT_EQ(KindAt(target), "file");
            EXPECT_TRUE(ReadBytes(target).startsWith("BEGIN:VCARD\r\n"));
        }
        // After each export no dot-named entry may be left in the targets folder, which is where a
        // temporary file would show.
        QStringList hidden = QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                QDir::NoDotAndDotDot);
        hidden = hidden.filter(QRegularExpression("^\\."));
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
    }
    ::close(sock);
    // The file behind link-to-file was never written through the link.
    EXPECT_EQ(ReadBytes(path("elsewhere.vcf")), "someone else's file");
    EXPECT_EQ(KindAt("/dev/null"), "device");

    // A disk too full for the export: the old export stays, nothing beside it.
    WriteBytes(at + "old.vcf", "an older export");
    {
        // Files may grow to 100 bytes only, too few for the export.
        const FileSizeLimit diskFull(100);
        const ExchangeResult r = ExportVCards(folder(), at + "old.vcf");
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_TRUE(r.errors.value(0).contains("cannot be written: File too large"))
            << r.errors.join('\n').toStdString();
    }
    EXPECT_EQ(ReadBytes(at + "old.vcf"), "an older export");
    // Nothing dot-named is left beside the old export.
    EXPECT_TRUE(QDir(at)
                    .entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST_F(ExchangeTest, AnExportRemovesWhatAnEarlierOneLeftWhenItWasKilled) {
    WriteContactOrExit(folder(), 0, 0, FullContact(1));
    const QString at = path("out/");
    QDir().mkpath(at);
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    // Writes 1000 bytes, sets the mode exactly with chmod, then backdates the modification time.
    const auto put = [&](const QString& name, int mode, const QDateTime& when) {
        WriteBytes(at + name, QByteArray(1000, 'x'));
        QFile::setPermissions(at + name, QFile::Permissions());
        ::chmod(QFile::encodeName(at + name).constData(), mode_t(mode));
        QFile f(at + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // Only a regular file named .tw-, the target's name, a dot and six letters or digits, with
    // mode 0600 and modified two days ago, is removed. The same name modified an hour ago stays.
    const struct {
        const char* name;
        int mode;
        bool old;
        bool folder;
        bool link;
        bool removed;
    } cases[] = {
        {".tw-cards.vcf.a1B2c3", 0600, true, false, false, true},   // a killed export's file
        {".tw-cards.vcf.Zz9Yy8", 0600, true, false, false, true},   // and another one's
        {".tw-cards.vcf.q1W2e3", 0600, false, false, false, false}, // an export still running
        {".tw-other.vcf.a1B2c3", 0600, true, false, false, false},  // another target's
        {".tw-cards.vcf.a1B2c", 0600, true, false, false, false},   // not a name we make
        {".tw-cards.vcf.a1B2c3.bak", 0600, true, false, false, false},
        {".tw-cards.vcf.a1-2c3", 0600, true, false, false, false},
        {".tw-cards.vcf.r4T5y6", 0644, true, false, false, false}, // not made by an export
        {".tw-cards.vcf.f0LDeR", 0700, true, true, false, false},  // a folder
        {".tw-cards.vcf.l1NkEd", 0600, true, false, true, false},  // a link
        {"cards.vcf.a1B2c3", 0600, true, false, false, false},
    };
    WriteBytes(path("precious"), "keep");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder) {
            QDir().mkpath(at + c.name);
            ::chmod(QFile::encodeName(at + c.name).constData(), mode_t(c.mode));
        } else if (c.link) {
            ASSERT_TRUE(QFile::link(path("precious"), at + c.name));
            // A link is made and never followed, so precious must survive.
            continue;
        } else {
            put(c.name, c.mode, c.old ? twoDaysAgo : anHourAgo);
        }
    }
    const ExchangeResult r = ExportVCards(folder(), at + "cards.vcf");
    EXPECT_EQ(r.exitCode(), 0) << r.errors.join('\n').toStdString();
    // exists follows links, so isSymLink catches a link that is still there.
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(at + c.name) || QFileInfo(at + c.name).isSymLink(), !c.removed)
            << c.name;
    // The file behind the link kept its bytes.
    EXPECT_EQ(ReadBytes(path("precious")), "keep");
    EXPECT_TRUE(ReadBytes(at + "cards.vcf").startsWith("BEGIN:VCARD"));
}

TEST_F(ExchangeTest, TheDataFolderIsTheOneTheProgramWouldShowAndDialIniStaysAsItIs) {
    const QString privateFolder = path("appdata/Tarnwick Software/TarnwickContacts_Data/");
    const QString commonFolder = path("prog/Data/");
    // A window place off the screen, which the program's start would repair.
    SettingsRecord offScreen;
    offScreen.WindowTop = 99999;
    offScreen.Column2Group = 1;
    offScreen.Column3Group = 2;
    // Dial.ini is written only when location is set; its DataLocation of 1 picks shared data and 0
    // private data.
    const struct {
        const char* what;
        std::optional<int> location; // no "Dial.ini" when not set
        bool admin;
        bool sharedGone;
        bool movePending;
        std::optional<QString> folder;
        const char* why;
    } cases[] = {
        {"first start, an administrator", std::nullopt, true, false, false, commonFolder, ""},
        {"first start, a user", std::nullopt, false, false, false, privateFolder, ""},
        {"shared data, an administrator", 1, true, false, false, commonFolder, ""},
        {"shared data, no longer an administrator", 1, false, false, false, privateFolder, ""},
        {"private data", 0, true, false, false, privateFolder, ""},
        {"shared folder gone", 1, true, true, false, std::nullopt, "cannot be found"},
        {"a group move to complete", 0, false, false, true, std::nullopt, "group move"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh appdata and prog folders.
        QDir(path("appdata")).removeRecursively();
        QDir(path("prog")).removeRecursively();
        QDir().mkpath(path("prog"));
        QDir().mkpath(privateFolder);
        platform.env.admin = c.admin;
        // sharedGone points the shared folder at a path that does not exist.
        platform.env.shared = c.sharedGone ? path("gone/") : QString();
        if (c.location) {
            offScreen.DataLocation = int16_t(*c.location);
            WriteBytes(privateFolder + "Dial.ini", offScreen.toBytes());
        }
        if (c.movePending) WriteBytes(privateFolder + "Groupmove.dat", "");
        // An administrator with no settings or shared settings gets the common folder; a user, or
        // private settings, gets the private one.
        const Result<QString> got = FindExchangeDataFolder();
        EXPECT_EQ(got ? std::optional<QString>(*got) : std::nullopt, c.folder);
        const QString why = got ? QString() : got.error().reason;
        // An empty why is contained in any text, so the cases that succeed pass this check.
        EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
        // Dial.ini keeps its bytes, off-screen window place included.
        if (c.location)
            EXPECT_EQ(ReadBytes(privateFolder + "Dial.ini"), offScreen.toBytes());
        else
            EXPECT_FALSE(QFile::exists(privateFolder + "Dial.ini"));
        // None of these cases may put up a message.
        EXPECT_TRUE(platform.dialogs.messages.empty());
    }
}
