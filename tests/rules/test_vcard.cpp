// vCard text: what the writer escapes and folds, what the reader makes of the
// line forms address books write, and how it refuses input that is no vCard.
// An independent vCard 4.0 parser (belcard) checks what the writer makes.
#include "rules/VCard.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <belcard/belcard.hpp>
#include <belcard/belcard_parser.hpp>
#include <gtest/gtest.h>

using namespace tw;

namespace {

// Builds a property with no parameters.
VCardProperty Prop(const QString& group, const QString& name, const QString& value) {
    VCardProperty p;
    p.group = group;
    p.name = name;
    p.value = value;
    return p;
}

// The physical lines of written text, without their CR LF.
QList<QByteArray> Lines(const QByteArray& text) {
    // Splits at LF and drops the empty piece after the last LF. Each line must end in CR, which is
    // then cut off.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << l.toStdString();
        l.chop(1);
    }
    return lines;
}

// Decodes and checks the decoder's error flag. A fold inside a multi-byte character leaves an
// incomplete sequence on both lines.
bool IsUtf8(const QByteArray& b) {
    QStringDecoder d(QStringConverter::Utf8);
    (void)QString(d(b));
    return !d.hasError();
}

// Text with every character the writer must take care of, at random.
QString AwkwardText(QRandomGenerator& rng, int length) {
    // ASCII, the characters the writer escapes or quotes, tab, newline, two- and three-byte
    // characters, the C1 control U+0081 and a four-byte emoji.
    static const QString pool =
        QStringLiteral(u"aZ9 ,;:\\\"^=\t\n.-\u00e9\u20ac\u00ff\u0081\U0001F600");
    QString s;
    // Picking from UCS-4 code points keeps the emoji whole instead of choosing half of its
    // surrogate pair.
    const QList<uint> ucs = pool.toUcs4();
    for (int i = 0; i < length; ++i) {
        const char32_t c = ucs[qsizetype(rng.bounded(int(ucs.size())))];
        s += QString::fromUcs4(&c, 1);
    }
    return s;
}

} // namespace

TEST(VCardWriter, EscapesTextAndFoldsAfter75OctetsWithoutSplittingACharacter) {
    const struct {
        VCardProperty p;
        QByteArray line;
    } cases[] = {
        {Prop("", "FN", "Plain"), "FN:Plain\r\n"},
        {Prop("", "FN", " leading space"), "FN: leading space\r\n"},
        {Prop("", "NOTE", "a,b;c\\d\ne\r\nf"), "NOTE:a\\,b;c\\\\d\\ne\\nf\r\n"},
        {Prop("", "CATEGORIES", "Friends, Family"), "CATEGORIES:Friends\\, Family\r\n"},
        {Prop("entry3", "X-ABLabel", "caf\u00e9 \u20ac"),
         "entry3.X-ABLabel:caf\xc3\xa9 \xe2\x82\xac\r\n"},
        {Prop("", "FN", QString(72, 'x')), "FN:" + QByteArray(72, 'x') + "\r\n"},
        {Prop("", "FN", QString(73, 'x')), "FN:" + QByteArray(72, 'x') + "\r\n x\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContentLine(c.p), c.line) << c.line.toStdString();

    // 75 octets on the first line, 74 after the space of each further one.
    const QByteArray long1 = ContentLine(Prop("", "FN", QString(200, 'x')));
    const QList<QByteArray> lines = Lines(long1);
    // 200 x become 72 after "FN:", then 74, then 200 - 72 - 74 = 54.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "FN:" + QByteArray(72, 'x'));
    EXPECT_EQ(lines[1], " " + QByteArray(74, 'x'));
    EXPECT_EQ(lines[2], " " + QByteArray(54, 'x'));

    // Characters of two and three octets at every position of a fold.
    for (int shift = 0; shift < 4; ++shift) {
        // Shifting by 0 to 3 ASCII letters moves the two-byte and three-byte characters across
        // each fold position.
        const QString value = QString(shift, 'a') + QString(60, QChar(0x00e9)) +
                              QString(60, QChar(0x20ac)) + QStringLiteral(u"\U0001F600x");
        const QByteArray text = ContentLine(Prop("", "NOTE", value));
        QByteArray unfolded;
        for (const QByteArray& l : Lines(text)) {
            EXPECT_LE(l.size(), 75);
            EXPECT_TRUE(IsUtf8(l)) << "a character is split at a fold";
            // Unfolding drops the leading space of every continuation line.
            unfolded += unfolded.isEmpty() ? l : l.mid(1);
        }
        EXPECT_EQ(unfolded, "NOTE:" + value.toUtf8());
    }
}

TEST(VCardWriter, ParametersAreQuotedWhereTheyMustBe) {
    VCardProperty p = Prop("", "TEL", "123");
    p.params = {{"TYPE", {"work", "voice"}}, {"X-NOTE", {"a:b;c", "say \"hi\"\nnow ^"}}};
    // A value with a colon or semicolon is quoted. Quote, newline and caret are written as ^', ^n
    // and ^^ (RFC 6868).
    EXPECT_EQ(ContentLine(p), "TEL;TYPE=work,voice;X-NOTE=\"a:b;c\",say ^'hi^'^nnow ^^:123\r\n");
    VCardProperty back;
    // chopped(2) removes the CR LF before parsing the line back.
    ASSERT_TRUE(ParseContentLine(ContentLine(p).chopped(2), back));
    EXPECT_EQ(back.paramValues("X-NOTE"), QStringList({"a:b;c", "say \"hi\"\nnow ^"}));
    EXPECT_EQ(back.paramValues("TYPE"), QStringList({"work", "voice"}));
}

TEST(VCardWriter, WhatIsWrittenReadsBackAsItWas) {
    // A fixed seed makes every run build the same 300 properties; every third one is in a group
    // entry1 to entry25.
    QRandomGenerator rng(16);
    VCard card;
    for (int i = 0; i < 300; ++i)
        card.properties << Prop(i % 3 == 0 ? QStringLiteral("entry%1").arg(i % 25 + 1) : "",
                                i % 2 ? "NOTE" : "FN", AwkwardText(rng, int(rng.bounded(0, 200))));
    const Result<QList<VCard>> read = ReadVCards(WriteVCard(card));
    ASSERT_TRUE(read) << read.error().reason.toStdString();
    const QList<VCard>& cards = *read;
    ASSERT_EQ(cards.size(), 1);
    ASSERT_TRUE(cards[0].error.isEmpty()) << cards[0].error.toStdString();
    // The writer adds VERSION:4.0 as the first property, so read properties are offset by one.
    ASSERT_EQ(cards[0].properties.size(), card.properties.size() + 1);
    EXPECT_EQ(cards[0].properties[0].name, "VERSION");
    EXPECT_EQ(cards[0].properties[0].value, "4.0");
    for (int i = 0; i < card.properties.size(); ++i) {
        const VCardProperty& was = card.properties[i];
        const VCardProperty& read = cards[0].properties[i + 1];
        EXPECT_EQ(read.group, was.group);
        EXPECT_EQ(read.name, was.name);
        // Line breaks come back as LF: CR LF and a lone CR in the written value both read back as
        // "\n".
        EXPECT_EQ(read.value, QString(was.value).replace("\r\n", "\n").replace('\r', '\n'));
    }
}

TEST(VCardWriter, CardsPassAnIndependentVCard4Parser) {
    QRandomGenerator rng(6350);
    QByteArray all;
    QStringList names;
    for (int n = 0; n < 20; ++n) {
        VCard card;
        // The FN value must be non-empty and look like a stored name. The 'N' prefix keeps it from
        // being empty or starting with a space, tabs and newlines are removed, and trailing spaces
        // are cut.
        QString name = AwkwardText(rng, int(rng.bounded(1, 120)));
        // As stored names are: no line break, no space at the end (belcard
        // drops white space there).
        name.remove('\t').remove('\n').prepend('N');
        while (name.endsWith(' ')) name.chop(1);
        names << name;
        card.properties << Prop("", "FN", name);
        // belcard's TEL rule takes no escaped comma or semicolon, which
        // RFC 6350 asks for in every text value: numbers without them.
        card.properties << Prop("", "TEL", AwkwardText(rng, 70).remove(',').remove(';'));
        card.properties << Prop("entry7", "X-ABLabel", AwkwardText(rng, 40));
        card.properties << Prop("entry7", "EMAIL", AwkwardText(rng, 40));
        card.properties << Prop("", "NOTE", AwkwardText(rng, 500));
        card.properties << Prop("", "X-TARNWICK-COLOR", "80000005");
        all += WriteVCard(card);
    }
    // All 20 cards are parsed as one text; a null list means belcard's grammar refused something.
    const std::shared_ptr<belcard::BelCardList> list =
        belcard::BelCardParser::getInstance()->parse(all.toStdString());
    ASSERT_TRUE(list) << "not vCard 4.0 by belcard's grammar";
    ASSERT_EQ(list->getCards().size(), size_t(names.size()));
    int i = 0;
    for (const auto& c : list->getCards()) {
        ASSERT_TRUE(c->getFullName());
        // belcard hands values over still escaped.
        VCardProperty unescaped;
        // Wrapping belcard's still-escaped value in an FN line lets ParseContentLine unescape it
        // for comparison.
        ASSERT_TRUE(ParseContentLine(
            "FN:" + QByteArray::fromStdString(c->getFullName()->getValue()), unescaped));
        EXPECT_EQ(unescaped.value, names[i++]);
        EXPECT_EQ(c->getPhoneNumbers().size(), 1u);
        EXPECT_EQ(c->getEmails().size(), 1u);
        EXPECT_EQ(c->getNotes().size(), 1u);
    }
}

TEST(VCardReader, TakesTheLineFormsAddressBooksWrite) {
    const struct {
        const char* what;
        QByteArray text;
        QString group, name, value;
        QStringList types;
    } cases[] = {
        {"CR LF", "BEGIN:VCARD\r\nFN:Anne\r\nEND:VCARD\r\n", "", "FN", "Anne", {}},
        {"LF alone", "BEGIN:VCARD\nFN:Anne\nEND:VCARD\n", "", "FN", "Anne", {}},
        {"CR alone", "BEGIN:VCARD\rFN:Anne\rEND:VCARD", "", "FN", "Anne", {}},
        {"names in any case", "begin:vCard\nfn:Anne\nEnd:VCard\n", "", "FN", "Anne", {}},
        {"folded with a space",
         "BEGIN:VCARD\r\nNOTE:This is a long de\r\n scription\r\nEND:VCARD\r\n",
         "",
         "NOTE",
         "This is a long description",
         {}},
        {"folded with a tab",
         "BEGIN:VCARD\nNOTE:one\n\t two\nEND:VCARD\n",
         "",
         "NOTE",
         "one two",
         {}},
        {"escapes",
         "BEGIN:VCARD\nNOTE:a\\,b\\;c\\\\d\\ne\\Nf\\:g\\xh\nEND:VCARD\n",
         "",
         "NOTE",
         "a,b;c\\d\ne\nf:g\\xh",
         {}},
        {"a group", "BEGIN:VCARD\nitem1.TEL:1\nEND:VCARD\n", "item1", "TEL", "1", {}},
        {"quoted parameter",
         "BEGIN:VCARD\nTEL;TYPE=\"work,voice\";PREF=1:1\nEND:VCARD\n",
         "",
         "TEL",
         "1",
         {"work", "voice"}},
        {"2.1 bare parameters",
         "BEGIN:VCARD\nTEL;HOME;VOICE:1\nEND:VCARD\n",
         "",
         "TEL",
         "1",
         {"HOME", "VOICE"}},
        {"URI values keep their backslashes and semicolons",
         "BEGIN:VCARD\nTEL;VALUE=uri:tel:+1-418-656-9254;ext=102\nEND:VCARD\n",
         "",
         "TEL",
         "tel:+1-418-656-9254;ext=102",
         {}},
        {"quoted-printable with soft breaks",
         "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0A=\r\ntwo =3D "
         "2=\r\n\r\nEND:VCARD\r\n",
         "",
         "NOTE",
         "one\r\ntwo = 2",
         {}},
        {"2.1 bare QUOTED-PRINTABLE and a charset",
         "BEGIN:VCARD\nFN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:Ren=E9e\nEND:VCARD\n",
         "",
         "FN",
         "Ren\u00e9e",
         {}},
        {"Windows-1252",
         "BEGIN:VCARD\nFN;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:=80 5\nEND:VCARD\n",
         "",
         "FN",
         "\u20ac 5",
         {}},
        {"UTF-8 quoted-printable",
         "BEGIN:VCARD\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=A9\nEND:VCARD\n",
         "",
         "FN",
         "\u00e9",
         {}},
        {"base64", "BEGIN:VCARD\nNOTE;ENCODING=b:aGVsbG8=\nEND:VCARD\n", "", "NOTE", "hello", {}},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\nFN:\xc3\xa9\nEND:VCARD\n",
         "",
         "FN",
         "\u00e9",
         {}},
        {"UTF-16 with its mark",
         QByteArray("\xFF\xFE", 2) +
             QByteArray::fromRawData(
                 reinterpret_cast<const char*>(u"BEGIN:VCARD\r\nFN:\u00e9\u20ac\r\nEND:VCARD\r\n"),
                 qsizetype(sizeof(u"BEGIN:VCARD\r\nFN:\u00e9\u20ac\r\nEND:VCARD\r\n") - 2)),
         "",
         "FN",
         "\u00e9\u20ac",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<QList<VCard>> read = ReadVCards(c.text);
        ASSERT_TRUE(read) << read.error().reason.toStdString();
        const QList<VCard>& cards = *read;
        ASSERT_EQ(cards.size(), 1);
        ASSERT_TRUE(cards[0].error.isEmpty()) << cards[0].error.toStdString();
        ASSERT_EQ(cards[0].properties.size(), 1);
        const VCardProperty& p = cards[0].properties[0];
        EXPECT_EQ(p.group, c.group);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.value, c.value);
        EXPECT_TRUE(p.valueError.isEmpty()) << p.valueError.toStdString();
        EXPECT_EQ(p.paramValues("TYPE"), c.types);
        EXPECT_EQ(p.line, 2);
    }
}

// Bytes that are not valid in the declared or default charset set valueError; an unknown charset
// is named in it.
TEST(VCardReader, SaysWhichValuesCannotBeReadAsText) {
    const struct {
        QByteArray line;
        const char* why;
    } cases[] = {
        {"FN:\xff\xfe", "not UTF-8"},
        {"FN;CHARSET=UTF-8:caf\xe9", "not UTF-8"},
        {"FN;CHARSET=X-UNHEARD-OF:caf\xe9", "X-UNHEARD-OF"},
    };
    for (const auto& c : cases) {
        VCardProperty p;
        ASSERT_TRUE(ParseContentLine(c.line, p));
        EXPECT_TRUE(p.valueError.contains(c.why))
            << c.line.toStdString() << ": " << p.valueError.toStdString();
    }
}

TEST(VCardReader, RefusesInputThatHoldsNoVCard) {
    QByteArray junk(4096, '\0');
    QRandomGenerator rng(1);
    for (char& b : junk) b = char(rng.bounded(256));
    // Setting one byte to NUL makes sure the random junk holds a NUL whatever the generator gives.
    junk[100] = '\0';
    const struct {
        const char* what;
        QByteArray text;
        const char* why;
    } cases[] = {
        {"binary junk", junk, "binary data"},
        {"junk with a card in it", "BEGIN:VCARD\nFN:A\nEND:VCARD\n" + junk, "binary data"},
        {"empty", "", "no vCard"},
        {"text", "Dear Anne,\nhere are my numbers.\n", "no vCard"},
        {"a calendar", "BEGIN:VCALENDAR\nEND:VCALENDAR\n", "no vCard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<QList<VCard>> read = ReadVCards(c.text);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().reason.contains(c.why)) << read.error().reason.toStdString();
    }
}

TEST(VCardReader, MalformedCardsAreSaidCardByCardAndTheRestRead) {
    QByteArray many = "BEGIN:VCARD\n";
    // One property more than kMaxCardProperties.
    for (int i = 0; i <= kMaxCardProperties; ++i) many += "X-P:1\n";
    many += "END:VCARD\n";
    const struct {
        const char* what;
        QByteArray card;
        const char* why;
    } cases[] = {
        {"a line that is no property", "BEGIN:VCARD\nFN:A\nthis is not a property\nEND:VCARD\n",
         "line 4 is not"},
        {"a name with odd characters", "BEGIN:VCARD\nF N:A\nEND:VCARD\n", "line 3 is not"},
        {"an unclosed quote", "BEGIN:VCARD\nTEL;TYPE=\"work:1\nEND:VCARD\n", "line 3 is not"},
        {"no END before the next card", "BEGIN:VCARD\nFN:A\n", "no END:VCARD before the next"},
        {"too many properties", many, "more than 5000 properties"},
    };
    const QByteArray good = "BEGIN:VCARD\nFN:Good\nEND:VCARD\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<QList<VCard>> read = ReadVCards("\n" + c.card + good);
        ASSERT_TRUE(read);
        const QList<VCard>& cards = *read;
        ASSERT_EQ(cards.size(), 2);
        EXPECT_EQ(cards[0].line, 2);
        EXPECT_TRUE(cards[0].error.contains(c.why)) << cards[0].error.toStdString();
        EXPECT_TRUE(cards[1].error.isEmpty()) << cards[1].error.toStdString();
        ASSERT_EQ(cards[1].properties.size(), 1);
        EXPECT_EQ(cards[1].properties[0].value, "Good");
    }

    // A card the file ends in; a card within a card (2.1 AGENT) left out
    // with its property.
    Result<QList<VCard>> read = ReadVCards(good + "BEGIN:VCARD\nFN:Cut off\n");
    ASSERT_TRUE(read);
    QList<VCard> cards = *read;
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(cards[1].error.contains("ends before")) << cards[1].error.toStdString();
    // A vCard 2.1 AGENT with a nested card: the nested card is dropped, while AGENT with an empty
    // value and the TEL line after it stay in the outer card.
    read = ReadVCards("BEGIN:VCARD\nVERSION:2.1\nFN:Boss\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\n"
                      "FN:Assistant\nEND:VCARD\nTEL:1\nEND:VCARD\n" +
                      good);
    ASSERT_TRUE(read);
    cards = *read;
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(cards[0].error.isEmpty()) << cards[0].error.toStdString();
    QStringList names;
    for (const VCardProperty& p : cards[0].properties) names << p.name + ":" + p.value;
    EXPECT_EQ(names, QStringList({"VERSION:2.1", "FN:Boss", "AGENT:", "TEL:1"}));
}
