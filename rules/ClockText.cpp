/*
 * Builds the caption's clock text from a date and time and puts it after the app title.
 * FormatClock() with no argument reads the service clock; EarlierCaption formats the time one
 * minute back.
 */
#include "rules/ClockText.h"

#include "model/AppState.h"
#include "platform/Platform.h"

namespace tw {

namespace {

// Indexed by dayOfWeek() % 7. Qt numbers Monday 1 to Sunday 7, so Sunday's 7 becomes 0.
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 11, 12 and 13 fall to the default and get "th", as do 4 to 20 and 24 to 30.
const char* Suffix(int day) {
    switch (day) {
    case 1:
    case 21:
    case 31:
        return "st";
    case 2:
    case 22:
        return "nd";
    case 3:
    case 23:
        return "rd";
    default:
        return "th";
    }
}

} // namespace

QString FormatClock(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    int h = t.hour();
    // A 12-hour dial with no am/pm mark: 13:05 gives 1, 12 stays 12, and hour 0 stays 0 here.
    if (h > 12) h -= 12;
    QString time =
        QString::number(h) + ':' + QStringLiteral("%1").arg(t.minute(), 2, 10, QChar('0'));
    // Only hour 0 gives a leading '0' ("0:05"), and that becomes "00:05".
    if (time.startsWith('0')) time.prepend('0');
    // The year 2004 gives "04".
    const QString year = QString::number(d.year()).right(2);
    return QString::fromLatin1(kWeekdays[d.dayOfWeek() % 7]) + QStringLiteral("  ") +
           QString::number(d.day()) + QLatin1String(Suffix(d.day())) + ' ' +
           QLatin1String(kMonths[d.month() - 1]) + ' ' + year + QStringLiteral("   ") + time;
}

QString FormatClock() {
    return FormatClock(services().clock->now());
}

QString CaptionFor(const QString& clockText) {
    return app().AppTitle + QString(10, ' ') + clockText;
}

QString EarlierCaption(const QDateTime& when) {
    return CaptionFor(FormatClock(when.addSecs(-60)));
}

} // namespace tw
