/*
 * Builds Russian time and day labels from Qt dates. Values are converted to local time first, so
 * both the hour shown and the day compared are the user's own.
 */
#include "core/utils/date_formatter.h"

#include "core/utils/clock.h"

namespace vintorra {

QString DateFormatter::formatMessageTime(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString DateFormatter::genitiveMonth(int month) {
    static const char *const kMonths[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                          "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    // Keeps the index within 0 to 11; an invalid QDate reports month 0, which would otherwise read
    // before the table.
    if (month < 1 || month > 12) return QString();
    return QString::fromUtf8(kMonths[month - 1]);
}

QString DateFormatter::formatDateSeparator(const QDate &date, const Clock *clock) {
    // Read once, so that midnight cannot pass between the comparisons below.
    const QDateTime now = clock ? clock->now().toLocalTime() : QDateTime::currentDateTime();
    if (date == now.date()) return QStringLiteral("Сегодня");
    if (date == now.addSecs(-24 * 60 * 60).date()) return QStringLiteral("Вчера");
    const QString dayMonth = QString::number(date.day()) + QLatin1Char(' ') + genitiveMonth(date.month());
    if (date.year() == now.date().year()) return dayMonth;
    return dayMonth + QLatin1Char(' ') + QString::number(date.year());
}

QString DateFormatter::formatDateSeparator(const QDateTime &time, const Clock *clock) {
    return formatDateSeparator(time.toLocalTime().date(), clock);
}

} // namespace vintorra
