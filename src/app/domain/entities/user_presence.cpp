/*
 * Reads a user's presence and turns it into a short Russian label. The label is worked out by
 * falling through ever coarser units, from minutes to weeks and then to a calendar date, so the
 * order of the checks matters.
 */
#include "domain/entities/user_presence.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

namespace vintorra {

UserPresence UserPresence::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    UserPresence presence;
    presence.userId = stringOr(json, QLatin1StringView("user_id"));
    presence.online = boolOr(json, QLatin1StringView("online"));
    if (auto text = optString(json, QLatin1StringView("last_seen"))) presence.lastSeen = DateTimeParser::parseIso(*text);
    return presence;
}

QString UserPresence::lastSeenText(const QDateTime &now) const {
    // Being online wins over any last-seen time.
    if (online) return QStringLiteral("В сети");
    if (!lastSeen) return QStringLiteral("Не в сети");
    const qint64 seconds = lastSeen->secsTo(now);
    // Each unit is a whole-number division of the one before, so parts are dropped: 5400 seconds
    // are 90 minutes and show as 1 hour. A last-seen time ahead of now gives zero or a negative
    // number and falls under "Только что".
    const qint64 minutes = seconds / 60;
    if (minutes < 1) return QStringLiteral("Только что");
    if (minutes < 60) return QStringLiteral("%1 мин назад").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return QStringLiteral("%1 ч назад").arg(hours);
    const qint64 days = hours / 24;
    // Counts elapsed time, not calendar days: anything from 24 up to 48 hours ago is "Вчера".
    if (days == 1) return QStringLiteral("Вчера");
    if (days < 7) return QStringLiteral("%1 дн назад").arg(days);
    if (days < 30) {
        // Days 7 to 13 give one week, 14 to 20 two, and 28 and 29 four.
        const qint64 weeks = days / 7;
        return weeks == 1 ? QStringLiteral("Неделю назад") : QStringLiteral("%1 нед назад").arg(weeks);
    }
    static const char *const kMonths[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                          "июл", "авг", "сен", "окт", "ноя", "дек"};
    const QDate date = lastSeen->date();
    // Years up to 2019 are shown as plain offline instead of as a date.
    if (date.year() <= 2019) return QStringLiteral("Не в сети");
    // Months count from 1 and the table from 0, hence the minus one.
    const QString dayMonth = QStringLiteral("%1 %2").arg(date.day()).arg(QString::fromUtf8(kMonths[date.month() - 1]));
    if (date.year() == now.toUTC().date().year()) return dayMonth;
    return dayMonth + QLatin1Char(' ') + QString::number(date.year());
}

QString UserPresence::toString() const {
    return QStringLiteral("UserPresence(userId: %1, online: %2, lastSeen: %3)")
        .arg(userId, online ? QStringLiteral("true") : QStringLiteral("false"),
             lastSeen ? lastSeen->toString(Qt::ISODateWithMs) : QStringLiteral("null"));
}

} // namespace vintorra
