// The clock text of the caption.
#include "model/AppState.h"
#include "rules/ClockText.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {
// Builds a date-time with zero seconds, so every expected text depends only on the date, hour and
// minute.
QDateTime At(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}
} // namespace

TEST(FormatClock, DatedExamples) {
    // Midnight's hour shows as "00", and an afternoon hour drops twelve with no leading zero, so
    // 13:40 shows as 1:40. There is no AM or PM.
    EXPECT_EQ(FormatClock(At(2004, 2, 1, 0, 5)), "Sunday  1st Feb 04   00:05");
    EXPECT_EQ(FormatClock(At(2004, 12, 22, 13, 40)), "Wednesday  22nd Dec 04   1:40");
    EXPECT_EQ(FormatClock(At(2004, 1, 31, 12, 0)), "Saturday  31st Jan 04   12:00");
}

TEST(FormatClock, EveryHourOnATwelveHourDial) {
    // Index is the hour. Only hour 0 keeps two digits, 12 stays 12, and 13 to 23 show as 1 to 11.
    const char* expected[24] = {"00", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11",
                                "12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    for (int h = 0; h < 24; ++h) {
        const QString text = FormatClock(At(2010, 3, 15, h, 7));
        EXPECT_TRUE(text.endsWith(QStringLiteral("   %1:07").arg(QLatin1String(expected[h]))))
            << h << " " << text.toStdString();
    }
}

TEST(FormatClock, EveryDaySuffix) {
    for (int d = 1; d <= 31; ++d) {
        // Ordinals follow English use: 11, 12 and 13 take "th", while 21, 22, 23 and 31 take st,
        // nd, rd and st.
        const char* suffix = (d == 1 || d == 21 || d == 31) ? "st"
                             : (d == 2 || d == 22)          ? "nd"
                             : (d == 3 || d == 23)          ? "rd"
                                                            : "th";
        const QString text = FormatClock(At(2011, 1, d, 9, 30));
        EXPECT_TRUE(text.contains(QStringLiteral("  %1%2 Jan 11   9:30").arg(d).arg(suffix)))
            << text.toStdString();
    }
}

TEST(FormatClock, MonthsAndWeekdays) {
    // 23:59 shows as 11:59, and the year is its last two digits, so 1999 gives 99.
    EXPECT_EQ(FormatClock(At(1999, 7, 4, 23, 59)), "Sunday  4th Jul 99   11:59");
    EXPECT_EQ(FormatClock(At(2026, 12, 13, 10, 0)), "Sunday  13th Dec 26   10:00");
    EXPECT_EQ(FormatClock(At(2027, 9, 3, 0, 0)), "Friday  3rd Sep 27   00:00");
}

TEST(EarlierCaption, IsWhatTheRunningCopyShowedAMinuteAgo) {
    // EarlierCaption builds on the global title, so it is set here to match the prefix expected
    // below.
    app().AppTitle = QStringLiteral(" Tarnwick Contacts");
    const QString prefix = QStringLiteral(" Tarnwick Contacts") + QString(10, ' ');
    struct Case {
        QDateTime now;
        const char* earlier;
    } cases[] = {
        {At(2004, 2, 1, 9, 0), "Sunday  1st Feb 04   8:59"},
        {At(2004, 2, 1, 9, 5), "Sunday  1st Feb 04   9:04"},
        {At(2004, 2, 1, 10, 0), "Sunday  1st Feb 04   9:59"},
        {At(2004, 2, 1, 13, 0), "Sunday  1st Feb 04   12:59"},
        {At(2004, 2, 1, 1, 0), "Sunday  1st Feb 04   00:59"},
        {At(2004, 2, 1, 0, 0), "Saturday  31st Jan 04   11:59"},
        {At(2005, 1, 1, 0, 0), "Friday  31st Dec 04   11:59"},
    };
    // Each caption is the title, ten spaces, then the clock one minute before now. At midnight the
    // date steps back too: 1 Feb 04 becomes Saturday 31st Jan, and 1 Jan 05 becomes Friday 31st
    // Dec 04.
    for (const Case& c : cases) EXPECT_EQ(EarlierCaption(c.now), prefix + QLatin1String(c.earlier));
}
