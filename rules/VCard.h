// vCard text: content lines read into properties and written back. Writes
// vCard 4.0 (RFC 6350): values escaped, lines folded at 75 octets without
// splitting a character, CR LF line ends, UTF-8. Reads what address books
// write: vCard 2.1, 3.0 and 4.0, folded lines, quoted-printable and base64
// values, a CHARSET parameter, CR LF or LF line ends, a byte-order mark.
//
// The input is outside input: it is read card by card, each card bounded in
// the number of its properties, and anything malformed is reported for its
// card (or, when nothing in it is a vCard, for the whole input).
#pragma once

#include "storage/FileResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tw {

struct VCardParam {
    // Upper case; a 2.1 parameter written without a name ("HOME") is a TYPE,
    // or the ENCODING when it names one.
    QString name;
    // Unquoted, split at commas.
    QStringList values;
};

struct VCardProperty {
    // The property group as written (empty when none) and the name in upper
    // case.
    QString group;
    QString name;
    QList<VCardParam> params;
    // The value as text: quoted-printable or base64 undone, the charset
    // decoded, and the text escapes (\n \, \; \\) undone unless the value is
    // a URI.
    QString value;
    // Why the value could not be read as text (an unknown charset, bytes that
    // are not UTF-8); empty when it could.
    QString valueError;
    // The line of the input the property starts on, from 1.
    int line = 0;

    // The values of every parameter of that name (upper case).
    QStringList paramValues(const QString& paramName) const;
    // True when a parameter of that name holds the value (any case).
    bool hasParamValue(const QString& paramName, const QString& v) const;
};

struct VCard {
    // Every property between BEGIN:VCARD and END:VCARD, in order, without
    // those two; VERSION among them as written.
    QList<VCardProperty> properties;
    // The line of BEGIN:VCARD, from 1.
    int line = 0;
    // Why the card cannot be read; empty when it can.
    QString error;
};

// The most properties a card may have before it is refused.
constexpr int kMaxCardProperties = 5000;

// Reads cards one at a time, so that memory holds the input and one card.
class VCardReader {
  public:
    explicit VCardReader(const QByteArray& bytes);

    // Why the whole input is refused (binary data, or no vCard in it at
    // all), with no file named; success while it is not. Known at the start
    // for binary data and at the end for an input without any card.
    Status status() const;
    // The next card; false at the end of the input or when it is refused.
    bool next(VCard& card);

  private:
    // The next physical line, without its line end; false at the end.
    bool physicalLine(QByteArray& line);
    // The next logical line (unfolded, quoted-printable soft breaks joined)
    // and the line it starts on; false at the end.
    bool logicalLine(QByteArray& line, int& lineNo);

    QByteArray bytes_;
    qsizetype pos_ = 0;
    int lineNo_ = 0;
    QByteArray pending_;
    int pendingNo_ = 0;
    bool hasPending_ = false;
    // A logical line read once too often, handed out again first.
    QByteArray back_;
    int backNo_ = 0;
    bool hasBack_ = false;
    bool sawCard_ = false;
    QString error_;
};

// How many characters of a text from a card a message shows.
constexpr qsizetype kShownChars = 60;

// Text from a card as a message shows it, safe to print on a terminal: each
// character a terminal would act on or hide (control characters, format
// characters such as bidirectional overrides, line and paragraph separators,
// surrogates that pair with nothing) as an escape (\n, \r, \t, \xHH,
// \uHHHH, \UHHHHHHHH), and only the first maxChars characters, then "…",
// when it is longer (all of it when maxChars is negative).
QString ShownText(const QString& text, qsizetype maxChars = kShownChars);

// All the cards of an input, or why the input is refused.
Result<QList<VCard>> ReadVCards(const QByteArray& bytes);

// A property parsed from one unfolded content line ("item1.TEL;TYPE=work:123");
// false when the line is not a property.
bool ParseContentLine(const QByteArray& line, VCardProperty& p);

// Text escaped for a single property value, as RFC 6350's grammar of text
// has it: backslash, comma and line breaks (a semicolon stays as it is; it
// is escaped only within the fields of N and ADR, which are not written).
QString EscapeText(const QString& text);
// One content line, CR LF included, folded after 75 octets: the group, the
// name, the parameters (quoted where they must be) and the value escaped as
// text.
QByteArray ContentLine(const VCardProperty& p);
// A whole card as vCard 4.0: BEGIN, VERSION:4.0, the properties (any VERSION
// among them is left out), END.
QByteArray WriteVCard(const VCard& card);

} // namespace tw
