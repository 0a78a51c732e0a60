#include "rules/TelLink.h"

#include "rules/Dialler.h"

#include <QByteArray>
#include <QUrl>

namespace tw {

namespace {

bool IsVisualSeparator(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(') ||
           c == QLatin1Char(')') || c == QLatin1Char(' ');
}

std::optional<QString> Fail(QString* why, const QString& text) {
    if (why) *why = text;
    return std::nullopt;
}

// The digits of a number part: separators dropped, a leading "+" turned into
// the prefix, anything else refused.
std::optional<QString> Digits(const QString& part, const QString& prefix, bool plusAllowed,
                              QString* why) {
    QString out;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (IsDialableChar(c)) {
            out += c;
        } else if (IsVisualSeparator(c)) {
            continue;
        } else if (c == QLatin1Char('+') && plusAllowed && out.isEmpty()) {
            plusAllowed = false;
            out += prefix;
        } else {
            return Fail(why, QStringLiteral("\"%1\" cannot be dialled").arg(c));
        }
    }
    return out;
}

} // namespace

bool IsTelLink(const QString& text) {
    return text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("callto:"), Qt::CaseInsensitive);
}

std::optional<QString> DialableFromLink(const QString& text, const QString& internationalPrefix,
                                        QString* why) {
    if (text.size() > 1024) return Fail(why, QStringLiteral("the number is far too long"));
    QString body = text.trimmed();
    const bool link = IsTelLink(body);
    if (link) {
        body = body.mid(body.indexOf(QLatin1Char(':')) + 1);
        if (body.startsWith(QLatin1String("//"))) body = body.mid(2); // callto://
        // Percent-escapes as a browser writes them ("%20", "%2B"); an escape
        // that decodes to no text is refused with the rest below.
        body = QUrl::fromPercentEncoding(body.toUtf8());
        if (body.endsWith(QLatin1Char('/'))) body.chop(1);
    }
    for (QChar c : body)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return Fail(why, QStringLiteral("the number holds a control character"));

    // Parameters belong to links; in a number as it is, ";" is refused.
    const QStringList parts = link ? body.split(QLatin1Char(';')) : QStringList{body};
    const std::optional<QString> number = Digits(parts.front(), internationalPrefix, true, why);
    if (!number) return std::nullopt;
    QString dialable = *number;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (!p.startsWith(QLatin1String("ext="), Qt::CaseInsensitive)) continue;
        const std::optional<QString> ext = Digits(p.mid(4), internationalPrefix, false, why);
        if (!ext) return std::nullopt;
        if (!ext->isEmpty()) dialable += QLatin1Char(',') + *ext;
    }
    if (number->isEmpty()) return Fail(why, QStringLiteral("there is no number to dial"));
    if (dialable.size() > kMaxDialableLength)
        return Fail(why, QStringLiteral("the number is too long to dial"));
    return dialable;
}

} // namespace tw
