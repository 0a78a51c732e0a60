// The clock text of the main window's caption.
#pragma once

#include <QDateTime>
#include <QString>

namespace tw {

// "Sunday  1st Feb 04   00:05": weekday, a space, the day after a space, its
// suffix, month, two-digit year, three spaces and the time on a 12-hour dial
// (hour 0 as "00", no leading zero otherwise, no am/pm mark).
QString FormatClock(const QDateTime& when);
// The clock text for now.
QString FormatClock();

// The main window's caption for a clock text.
QString CaptionFor(const QString& clockText);

// The caption a running copy may still show at `when`: it refreshes its
// caption every six seconds, so just after the minute turns it can lag one
// minute behind. Built from the clock one minute earlier, which also gets
// the hour, midnight and date changes right.
QString EarlierCaption(const QDateTime& when);

} // namespace tw
