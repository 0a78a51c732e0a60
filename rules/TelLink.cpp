#include "rules/TelLink.h"

#include "rules/ModemProtocol.h"

#include <QByteArray>
#include <QUrl>
#include <algorithm>

namespace tw {

namespace {

// The characters Digits drops without a trace; any other character that is not dialable makes
// Digits fail.
bool IsVisualSeparator(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(') ||
           c == QLatin1Char(')') || c == QLatin1Char(' ');
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool HasDigit(const QString& s) {
    return std::any_of(s.begin(), s.end(), IsDigit);
}

// Sets the reason only when the caller asked for one, so each refusal is a single return
// statement.
std::optional<QString> Fail(QString* why, const QString& text) {
    if (why) *why = text;
    return std::nullopt;
}

// The digits of a number part, separators dropped; `plus` tells whether a
// "+" stood before the first of them. Anything else is refused.
std::optional<QString> Digits(const QString& part, bool plusAllowed, bool* plus, QString* why) {
    // A '+' is taken only while nothing dialable has been kept, and only once, since plusAllowed
    // is then cleared: "(+44" passes, while "4+4" and "++4" are refused. The extension caller
    // passes plusAllowed false, so `plus` is never set for it.
    QString out;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (IsDialableChar(c)) {
            out += c;
        } else if (IsVisualSeparator(c)) {
            continue;
        } else if (c == QLatin1Char('+') && plusAllowed && out.isEmpty()) {
            plusAllowed = false;
            *plus = true;
        } else {
            return Fail(why, QStringLiteral("\"%1\" cannot be dialled").arg(c));
        }
    }
    return out;
}

// The text after "tel:" or "callto:", percent-escapes decoded; `text` itself
// when it is no link.
QString LinkBody(const QString& text, bool* link) {
    // A number given as it is comes back only trimmed, with no percent-decoding, and `link` false
    // tells the caller not to split it at ';'.
    QString body = text.trimmed();
    *link = IsTelLink(body);
    if (!*link) return body;
    body = body.mid(body.indexOf(QLatin1Char(':')) + 1);
    if (body.startsWith(QLatin1String("//"))) body = body.mid(2); // callto://
    // Percent-escapes as a browser writes them ("%20", "%2B"); an escape
    // that decodes to no text is refused by the caller's checks.
    body = QUrl::fromPercentEncoding(body.toUtf8());
    if (body.endsWith(QLatin1Char('/'))) body.chop(1);
    return body;
}

bool IsExtension(const QString& parameter) {
    return parameter.startsWith(QLatin1String("ext="), Qt::CaseInsensitive);
}

} // namespace

bool IsTelLink(const QString& text) {
    return text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("callto:"), Qt::CaseInsensitive);
}

std::optional<QString> DialableFromLink(const QString& text, const QString& internationalPrefix,
                                        QString* why) {
    // Checked before any decoding, so an overlong input costs no further work.
    if (text.size() > 1024) return Fail(why, QStringLiteral("the number is far too long"));
    bool link = false;
    const QString body = LinkBody(text, &link);
    // Runs on the decoded body, so an escaped control character such as "%0A" is caught as well.
    for (QChar c : body)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return Fail(why, QStringLiteral("the number holds a control character"));

    // Parameters belong to links; in a number as it is, ";" is refused.
    const QStringList parts = link ? body.split(QLatin1Char(';')) : QStringList{body};
    bool plus = false;
    const std::optional<QString> number = Digits(parts.front(), true, &plus, why);
    if (!number) return std::nullopt;
    // A "+" or a pause alone is no number: checked before the "+" becomes
    // the prefix.
    if (!HasDigit(*number)) return Fail(why, QStringLiteral("there is no number to dial"));
    // With prefix "00", "tel:+1-555-0100;ext=12" gives "0015550100" here and "0015550100,12" after
    // the loop; the prefix counts toward kMaxDialableLength.
    QString dialable = (plus ? internationalPrefix : QString()) + *number;
    bool extension = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& p = parts[i];
        // Parameters other than ext= are skipped. An empty "ext=" adds nothing but still counts,
        // so a later ext= is refused as a second extension.
        if (!IsExtension(p)) continue;
        if (extension) return Fail(why, QStringLiteral("the link gives two extensions"));
        extension = true;
        const std::optional<QString> ext = Digits(p.mid(4), false, &plus, why);
        if (!ext) return std::nullopt;
        if (ext->isEmpty()) continue;
        if (!HasDigit(*ext)) return Fail(why, QStringLiteral("the extension has no digit"));
        dialable += QLatin1Char(',') + *ext;
    }
    if (dialable.size() > kMaxDialableLength)
        return Fail(why, QStringLiteral("the number is too long to dial"));
    return dialable;
}

std::optional<QString> TelUriToHandOver(const QString& given) {
    bool link = false;
    const QString body = LinkBody(given, &link);
    const QStringList parts = link ? body.split(QLatin1Char(';')) : QStringList{body};
    QString number;
    // Only a '+' at the very start of what is kept survives; a '+' after a digit is dropped
    // silently, and a ';' in a number given as it is is dropped like any other character.
    for (QChar c : parts.front()) {
        if (IsDigit(c) || c == QLatin1Char('*') || (c == QLatin1Char('+') && number.isEmpty()))
            number += c;
        else if (c == QLatin1Char('#'))
            number += QLatin1String("%23");
    }
    if (!HasDigit(number)) return std::nullopt;
    QString uri = QStringLiteral("tel:") + number;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (!IsExtension(parts[i])) continue;
        QString ext;
        for (QChar c : QStringView(parts[i]).mid(4))
            if (IsDigit(c)) ext += c;
        if (!ext.isEmpty()) uri += QStringLiteral(";ext=") + ext;
        break;
    }
    return uri;
}

} // namespace tw
