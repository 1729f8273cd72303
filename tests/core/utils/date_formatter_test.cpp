/*
 * Checks the Russian date and time texts shown to users. The current day comes from a clock passed
 * in, and expected values are built in local time, so the results do not depend on when or in
 * which zone the tests run.
 */
#include "core/utils/date_formatter.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::ManualClock;

TEST(DateFormatter, MessageTimeIsLocalHourAndMinute) {
    // The 59 seconds are dropped, not rounded up to 09:06.
    const QDateTime local(QDate(2026, 1, 15), QTime(9, 5, 59));
    EXPECT_EQ(DateFormatter::formatMessageTime(local), "09:05");
    EXPECT_EQ(DateFormatter::formatMessageTime(QDateTime(QDate(2026, 1, 15), QTime(23, 0))), "23:00");
    const QDateTime utc = local.toUTC();
    EXPECT_EQ(DateFormatter::formatMessageTime(utc), "09:05");  // shown in local time whatever the zone
}

TEST(DateFormatter, DateSeparator) {
    // Now is 1 January 2026, ten past midnight, local time: yesterday lies in the previous year.
    ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 10)).toUTC());
    struct Case {
        QDate date;
        QString text;
    };
    // "Today" and "yesterday" are decided first. Other dates carry a year only when it differs
    // from the current one: 30 December 2025 has it, 5 March 2026 does not.
    const std::vector<Case> cases = {
        {QDate(2026, 1, 1), "Сегодня"},
        {QDate(2025, 12, 31), "Вчера"},
        {QDate(2025, 12, 30), "30 декабря 2025"},
        {QDate(2026, 3, 5), "5 марта"},
        {QDate(2026, 5, 9), "9 мая"},
        {QDate(2025, 1, 1), "1 января 2025"},
    };
    for (const auto &c : cases) EXPECT_EQ(DateFormatter::formatDateSeparator(c.date, &clock), c.text) << c.text.toStdString();
    EXPECT_EQ(DateFormatter::formatDateSeparator(QDateTime(QDate(2026, 1, 1), QTime(0, 1)), &clock), "Сегодня");

    QStringList months;
    // Months count from 1, as in QDate.
    for (int m = 1; m <= 12; ++m) months << DateFormatter::genitiveMonth(m);
    EXPECT_EQ(months.join(','), "января,февраля,марта,апреля,мая,июня,июля,августа,сентября,октября,ноября,декабря");
}
