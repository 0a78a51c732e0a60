/*
 * Reads vCard bytes into cards of named properties and writes properties back as vCard 4.0 text.
 * VCardReader turns the input into UTF-8 bytes, cuts it into physical lines and joins folded and
 * quoted-printable continuations into logical lines, keeping one line read ahead and one pushed
 * back. next() groups the lines between BEGIN:VCARD and END:VCARD and parses each with
 * ParseContentLine, which undoes the value's encoding, charset and escapes. A fault inside one
 * card goes into that card's error and reading goes on; only input with no card at all or holding
 * zero bytes fails through status(). Writing runs the other way: ContentLine escapes the value,
 * quotes parameter values and folds the line, and WriteVCard wraps the lines.
 */
#include "rules/VCard.h"

#include "model/Cp1252.h"

#include <QStringDecoder>
#include <algorithm>

namespace tw {

namespace {

// The fold limit in octets per physical line: the first piece holds 75, and each continuation
// holds 74 after its leading space.
constexpr int kFoldOctets = 75;

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Group and property names are letters, digits, '-' and '_', at least one of them.
bool IsNameText(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (char c : s)
        if (!IsNameChar(c)) return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An '=' followed by two hex digits becomes that byte; any other '=' is kept as written, so "=4G"
// stays. logicalLine has already joined soft line breaks before this runs.
QByteArray DecodeQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 &&
            HexValue(in[i + 2]) >= 0) {
            out.append(char(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

bool AllAscii(const QByteArray& b) {
    for (char c : b)
        if (uchar(c) >= 0x80) return false;
    return true;
}

// The bytes as text in the charset a CHARSET parameter names (UTF-8 when
// none); false with the reason when they cannot be read.
bool DecodeCharset(const QByteArray& bytes, const QString& charset, QString& text, QString& why) {
    // Charset names are compared trimmed and upper-cased, so "utf-8" and " Cp1252" both match.
    const QString cs = charset.trimmed().toUpper();
    // All-ASCII bytes are taken as they are whatever charset is named, so a card naming an unknown
    // charset still reads when its value needs none.
    if (AllAscii(bytes)) {
        text = QString::fromLatin1(bytes);
        return true;
    }
    if (cs == QLatin1String("WINDOWS-1252") || cs == QLatin1String("CP1252")) {
        text = DecodeCp1252(bytes);
        return true;
    }
    if (cs == QLatin1String("ISO-8859-1") || cs == QLatin1String("LATIN1")) {
        text = QString::fromLatin1(bytes);
        return true;
    }
    // Stateless: a character cut off at the end of the value is an error.
    const auto flags = QStringConverter::Flag::Stateless;
    // A missing charset means UTF-8. Any other name is looked up by Qt, and an unknown name fails
    // the isValid check below.
    QStringDecoder decoder = cs.isEmpty() || cs == QLatin1String("UTF-8")
                                 ? QStringDecoder(QStringConverter::Utf8, flags)
                                 : QStringDecoder(cs.toLatin1().constData(), flags);
    if (!decoder.isValid()) {
        why =
            QStringLiteral("its charset %1 is not one this program reads").arg(ShownText(charset));
        return false;
    }
    text = decoder(bytes);
    if (decoder.hasError()) {
        why = cs.isEmpty() ? QStringLiteral("it is not UTF-8 text and names no charset")
                           : QStringLiteral("it is not %1 text").arg(ShownText(charset));
        return false;
    }
    return true;
}

QString UnescapeText(const QString& s) {
    if (!s.contains(QLatin1Char('\\'))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A backslash escapes n or N (a line break), ',', ';', '\' and ':'. Before any other
        // character, and as the last character, the backslash is kept: a\,b\x gives a,b\x.
        if (c != QLatin1Char('\\') || i + 1 == s.size()) {
            out.append(c);
            continue;
        }
        const QChar d = s[++i];
        if (d == QLatin1Char('n') || d == QLatin1Char('N'))
            out.append(QLatin1Char('\n'));
        else if (d == QLatin1Char(',') || d == QLatin1Char(';') || d == QLatin1Char('\\') ||
                 d == QLatin1Char(':'))
            out.append(d);
        else
            out.append(c).append(d);
    }
    return out;
}

// RFC 6868: ^n a line break, ^' a double quote, ^^ a caret.
QString DecodeCaret(const QString& s) {
    // A caret before any other character, or at the very end, is kept as written.
    if (!s.contains(QLatin1Char('^'))) return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('^') && i + 1 < s.size()) {
            const QChar d = s[i + 1];
            if (d == QLatin1Char('n') || d == QLatin1Char('N')) {
                out.append(QLatin1Char('\n'));
                ++i;
                continue;
            }
            if (d == QLatin1Char('\'')) {
                out.append(QLatin1Char('"'));
                ++i;
                continue;
            }
            if (d == QLatin1Char('^')) {
                out.append(d);
                ++i;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

// Splits at `sep` outside double quotes.
QList<QByteArray> SplitOutsideQuotes(const QByteArray& s, char sep) {
    // Quote characters only toggle the state and stay in the parts; ParseParam strips them.
    QList<QByteArray> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (s[i] == sep && !quoted) {
            parts << s.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << s.mid(start);
    return parts;
}

bool IsEncodingName(const QString& v) {
    return v == QLatin1String("QUOTED-PRINTABLE") || v == QLatin1String("BASE64") ||
           v == QLatin1String("B") || v == QLatin1String("8BIT") || v == QLatin1String("7BIT");
}

VCardParam ParseParam(const QByteArray& text) {
    VCardParam p;
    const qsizetype eq = text.indexOf('=');
    // A parameter without '=' is a vCard 2.1 bare value. It is upper-cased and filed under
    // ENCODING when it names one, else under TYPE, so "home" becomes TYPE=HOME.
    if (eq < 0) {
        // vCard 2.1: a bare value ("HOME", "QUOTED-PRINTABLE").
        const QString v = QString::fromUtf8(text.trimmed()).toUpper();
        p.name = IsEncodingName(v) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE");
        p.values << v;
        return p;
    }
    p.name = QString::fromUtf8(text.left(eq).trimmed()).toUpper();
    // Values are split at commas outside quotes, and a quoted value loses its quotes. Every value
    // except a quoted TYPE list is caret-decoded.
    for (QByteArray v : SplitOutsideQuotes(text.mid(eq + 1), ',')) {
        v = v.trimmed();
        const bool quoted = v.size() >= 2 && v.startsWith('"') && v.endsWith('"');
        if (quoted) v = v.mid(1, v.size() - 2);
        // TYPE="work,voice" is written for two types.
        if (quoted && p.name == QLatin1String("TYPE")) {
            for (const QByteArray& t : v.split(',')) p.values << QString::fromUtf8(t.trimmed());
            continue;
        }
        p.values << DecodeCaret(QString::fromUtf8(v));
    }
    return p;
}

// True for "BEGIN:VCARD" (what = "BEGIN") or "END:VCARD", in any case, with
// white space around.
bool StartsCard(const QByteArray& line, QByteArrayView what) {
    const QByteArrayView t = QByteArrayView(line).trimmed();
    // Six is the length of ":VCARD", so after trimming the line must be exactly the word, the
    // colon and VCARD.
    return t.size() == what.size() + 6 &&
           t.first(what.size()).compare(what, Qt::CaseInsensitive) == 0 &&
           t.sliced(what.size()).compare(":VCARD", Qt::CaseInsensitive) == 0;
}

QString QuoteParamValue(const QString& v) {
    QString s = v;
    // Carets are doubled first so that the escapes added afterwards are not doubled again. CR LF
    // is replaced before a lone CR or LF so that it becomes a single ^n. For example, a"b,c gives
    // "a^'b,c".
    s.replace(QLatin1Char('^'), QStringLiteral("^^"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("^n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("^n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("^n"));
    s.replace(QLatin1Char('"'), QStringLiteral("^'"));
    const bool quote = s.isEmpty() || s.contains(QLatin1Char(':')) ||
                       s.contains(QLatin1Char(';')) || s.contains(QLatin1Char(','));
    return quote ? QLatin1Char('"') + s + QLatin1Char('"') : s;
}

// Folds one content line (without its line end) after 75 octets, each
// further line starting with a space, never inside a UTF-8 character.
QByteArray Fold(const QByteArray& line) {
    QByteArray out;
    out.reserve(line.size() + line.size() / 70 * 3 + 2);
    qsizetype pos = 0;
    qsizetype limit = kFoldOctets;
    while (line.size() - pos > limit) {
        qsizetype cut = pos + limit;
        while (cut > pos + 1 && (uchar(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.constData() + pos, cut - pos);
        out.append("\r\n ");
        pos = cut;
        limit = kFoldOctets - 1;
    }
    out.append(line.constData() + pos, line.size() - pos);
    out.append("\r\n");
    return out;
}

// True for the characters ShownText writes as escapes.
bool Hidden(char32_t c) {
    // Other_Surrogate covers a surrogate that ShownText found unpaired.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ShownText(const QString& text, qsizetype maxChars) {
    QString out;
    // A negative maxChars means no limit. Otherwise characters are counted as shown, a surrogate
    // pair counting once, and a U+2026 ellipsis is added only when text remains after the last one
    // shown.
    out.reserve(std::min<qsizetype>(text.size(), maxChars < 0 ? text.size() : maxChars + 1));
    qsizetype shown = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++shown) {
        if (shown == maxChars) {
            out += QChar(0x2026);
            break;
        }
        char32_t c = text[i].unicode();
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (!Hidden(c)) {
            out += text[i];
            if (pair) out += text[++i];
            continue;
        }
        if (pair) ++i;
        if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\r')
            out += QLatin1String("\\r");
        else if (c == '\t')
            out += QLatin1String("\\t");
        else
            out += QLatin1String(c < 0x100     ? "\\x"
                                 : c < 0x10000 ? "\\u"
                                               : "\\U") +
                   QString::number(uint(c), 16)
                       .toUpper()
                       .rightJustified(c < 0x100     ? 2
                                       : c < 0x10000 ? 4
                                                     : 8,
                                       QLatin1Char('0'));
    }
    return out;
}

// Collects the values of every parameter with this name, in order. Names are matched exactly, and
// ParseParam stores them upper-cased, so callers pass upper-case names.
QStringList VCardProperty::paramValues(const QString& paramName) const {
    QStringList out;
    for (const VCardParam& p : params)
        if (p.name == paramName) out << p.values;
    return out;
}

// Only the value is compared without regard to case.
bool VCardProperty::hasParamValue(const QString& paramName, const QString& v) const {
    for (const QString& value : paramValues(paramName))
        if (value.compare(v, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool ParseContentLine(const QByteArray& line, VCardProperty& p) {
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && line[i] != ';' && line[i] != ':') ++i;
    if (i == n) return false;
    QByteArray name = line.left(i).trimmed();
    QByteArray group;
    // The group is the text before the first dot, as in "item1.TEL", and both parts must be name
    // text.
    if (const qsizetype dot = name.indexOf('.'); dot >= 0) {
        group = name.left(dot);
        name = name.mid(dot + 1);
        if (!IsNameText(group)) return false;
    }
    if (!IsNameText(name)) return false;
    p.group = QString::fromLatin1(group);
    p.name = QString::fromLatin1(name).toUpper();
    p.params.clear();
    // line[i] is always in range here because reaching the end returns false first. Inside double
    // quotes, ';' and ':' belong to the parameter, and empty parameters (";;") are skipped.
    while (line[i] == ';') {
        const qsizetype start = ++i;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"') quoted = !quoted;
            ++i;
        }
        if (i == n) return false;
        const QByteArray text = line.mid(start, i - start);
        if (!text.trimmed().isEmpty()) p.params << ParseParam(text);
    }
    QByteArray bytes = line.mid(i + 1);

    // Only the first ENCODING value counts. The transfer encoding is undone before the charset is
    // applied, because quoted-printable and base64 both yield bytes.
    const QStringList encodings = p.paramValues(QStringLiteral("ENCODING"));
    const QString encoding = encodings.isEmpty() ? QString() : encodings.first().toUpper();
    const bool binary = encoding == QLatin1String("B") || encoding == QLatin1String("BASE64");
    if (encoding == QLatin1String("QUOTED-PRINTABLE"))
        bytes = DecodeQuotedPrintable(bytes);
    else if (binary)
        bytes = QByteArray::fromBase64(bytes);

    const QStringList charsets = p.paramValues(QStringLiteral("CHARSET"));
    p.value.clear();
    p.valueError.clear();
    // A value in an unreadable charset still yields a property, with valueError holding the
    // reason, so the caller decides what to do with it.
    if (!DecodeCharset(bytes, charsets.isEmpty() ? QString() : charsets.first(), p.value,
                       p.valueError))
        return true;
    // Binary values and VALUE=uri values keep their backslashes.
    if (!binary && !p.hasParamValue(QStringLiteral("VALUE"), QStringLiteral("uri")))
        p.value = UnescapeText(p.value);
    return true;
}

VCardReader::VCardReader(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes_ = bytes.mid(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
        QString text = utf16(bytes.mid(2));
        // A surrogate that pairs with nothing stands for no character: it
        // becomes the replacement character, which no field can hold, so
        // that its card is refused with the reason rather than stored
        // changed.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
        bytes_ = text.toUtf8();
    } else {
        bytes_ = bytes;
    }
    // Zero bytes are checked after conversion, so UTF-16 text, whose raw bytes hold many of them,
    // is not refused for that reason.
    if (error_.isEmpty() && bytes_.contains('\0'))
        error_ = QStringLiteral("it holds binary data (zero bytes), which a vCard never does");
}

bool VCardReader::physicalLine(QByteArray& line) {
    const qsizetype n = bytes_.size();
    if (pos_ >= n) return false;
    const char* d = bytes_.constData();
    qsizetype end = pos_;
    while (end < n && d[end] != '\n' && d[end] != '\r') ++end;
    line = QByteArray(d + pos_, end - pos_);
    // CR LF, LF or CR alone.
    if (end < n && d[end] == '\r') {
        ++end;
        if (end < n && d[end] == '\n') ++end;
    } else if (end < n) {
        ++end;
    }
    pos_ = end;
    // lineNo_ counts physical lines from 1.
    ++lineNo_;
    return true;
}

bool VCardReader::logicalLine(QByteArray& line, int& lineNo) {
    // A line pushed back by next() is served first, with its own number.
    if (hasBack_) {
        hasBack_ = false;
        line = back_;
        lineNo = backNo_;
        return true;
    }
    // pending_ is the physical line read ahead to see whether it continued the previous one. It
    // starts the next logical line, whose number is that of its first physical line.
    if (!hasPending_) {
        if (!physicalLine(pending_)) return false;
        pendingNo_ = lineNo_;
    }
    hasPending_ = false;
    line = pending_;
    lineNo = pendingNo_;
    // Where the value starts (the first colon) and whether the parameters
    // before it name quoted-printable: each looked for once, and the colon
    // only in what was added since, so that a line folded many times costs
    // no more than its length.
    qsizetype colon = -1;
    qsizetype searched = 0;
    bool quotedPrintable = false;
    for (;;) {
        QByteArray next;
        if (colon < 0) {
            colon = line.indexOf(':', searched);
            searched = line.size();
            if (colon >= 0)
                quotedPrintable =
                    QLatin1StringView(line.constData(), colon)
                        .contains(QLatin1StringView("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
        }
        // A quoted-printable value goes on after a line that ends in "=".
        const bool softBreak = quotedPrintable && line.endsWith('=');
        if (!physicalLine(next)) break;
        if (softBreak) {
            line.chop(1);
            line += next;
            continue;
        }
        // A fold drops exactly one leading space or tab.
        if (!next.isEmpty() && (next[0] == ' ' || next[0] == '\t')) {
            line.append(next.constData() + 1, next.size() - 1);
            continue;
        }
        // Any other line is kept to start the next logical line.
        pending_ = next;
        pendingNo_ = lineNo_;
        hasPending_ = true;
        break;
    }
    return true;
}

bool VCardReader::next(VCard& card) {
    if (!error_.isEmpty()) return false;
    card = VCard{};
    QByteArray line;
    int no = 0;
    bool begun = false;
    while (logicalLine(line, no)) {
        if (StartsCard(line, "BEGIN")) {
            begun = true;
            break;
        }
        // Anything between cards is left alone.
    }
    if (!begun) {
        // Only input with no card at all becomes a reader error; text after the last card just
        // ends the reading.
        if (!sawCard_) error_ = QStringLiteral("there is no vCard in it (no BEGIN:VCARD line)");
        return false;
    }
    sawCard_ = true;
    card.line = no;
    int depth = 1;
    // Set by a 2.1 AGENT property with an empty value, whose embedded card follows it.
    bool agentOpen = false;
    while (logicalLine(line, no)) {
        if (StartsCard(line, "BEGIN")) {
            if (depth > 1 || agentOpen) {
                // A card within the card (a 2.1 AGENT): left out with it.
                ++depth;
                continue;
            }
            // The card before never ended: this line begins the next one.
            back_ = line;
            backNo_ = no;
            hasBack_ = true;
            if (card.error.isEmpty())
                card.error = QStringLiteral("it has no END:VCARD before the next card");
            return true;
        }
        if (StartsCard(line, "END")) {
            if (--depth == 0) return true;
            continue;
        }
        // Nested lines, blank lines and everything after the card's first error are skipped. BEGIN
        // and END are still counted, so the card ends in its place.
        if (depth > 1 || line.trimmed().isEmpty() || !card.error.isEmpty()) continue;
        // Past kMaxCardProperties properties, the card is marked faulty and the rest of it is
        // skipped.
        if (card.properties.size() >= kMaxCardProperties) {
            card.error = QStringLiteral("it has more than %1 properties").arg(kMaxCardProperties);
            continue;
        }
        VCardProperty p;
        if (!ParseContentLine(line, p)) {
            card.error = QStringLiteral("line %1 is not a vCard property").arg(no);
            continue;
        }
        p.line = no;
        agentOpen = p.name == QLatin1String("AGENT") && p.value.trimmed().isEmpty();
        card.properties.append(std::move(p));
    }
    // A card is returned even when it has an error. The next call then finds no BEGIN and, since a
    // card was seen, stops without a reader error.
    if (card.error.isEmpty()) card.error = QStringLiteral("the file ends before its END:VCARD");
    return true;
}

Status VCardReader::status() const {
    if (!error_.isEmpty()) return FileError::Because(QString(), error_);
    return Done();
}

Result<QList<VCard>> ReadVCards(const QByteArray& bytes) {
    VCardReader reader(bytes);
    QList<VCard> cards;
    VCard card;
    while (reader.next(card)) cards.append(card);
    if (Status read = reader.status(); !read) return read.error();
    return cards;
}

QString EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Backslash and comma are escaped, while ';' and ':' are left as they are, so a value
        // whose components are joined with ';' keeps them as separators. CR, LF and CR LF each
        // become one \n.
        if (c == QLatin1Char('\\') || c == QLatin1Char(',')) {
            out.append(QLatin1Char('\\')).append(c);
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out.append(QStringLiteral("\\n"));
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray ContentLine(const VCardProperty& p) {
    QByteArray line;
    if (!p.group.isEmpty()) line += p.group.toUtf8() + '.';
    line += p.name.toUtf8();
    // Parameter values pass through QuoteParamValue and are joined with commas; parameter names
    // are written as stored.
    for (const VCardParam& param : p.params) {
        QStringList values;
        for (const QString& v : param.values) values << QuoteParamValue(v);
        line += ';' + param.name.toUtf8() + '=' + values.join(QLatin1Char(',')).toUtf8();
    }
    line += ':';
    line += EscapeText(p.value).toUtf8();
    return Fold(line);
}

QByteArray WriteVCard(const VCard& card) {
    // VERSION:4.0 is always written second, and any VERSION property of the card is skipped, so
    // the output holds exactly one.
    QByteArray out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    for (const VCardProperty& p : card.properties)
        if (p.name.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) != 0)
            out += ContentLine(p);
    out += "END:VCARD\r\n";
    return out;
}

} // namespace tw
