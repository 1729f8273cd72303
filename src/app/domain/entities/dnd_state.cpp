/*
 * Reads the do-not-disturb state and its weekly schedule from JSON, writes them back and gives
 * both a text form. DndState passes its "schedule" object on to DndSchedule in both directions.
 * Neither compares a time with the clock; they only carry the values.
 */
#include "domain/entities/dnd_state.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/notification_level.h"
#include "domain/entities/wire_time.h"

#include <QJsonArray>

namespace vintorra {

using namespace json;
using notificationwire::boolText;

namespace {
// Serves toString alone; the time sent to the service is written by wireTime in toJson.
std::optional<QString> dndTimeText(const std::optional<QDateTime> &time) {
    return time ? std::optional<QString>(time->toString(Qt::ISODateWithMs)) : std::nullopt;
}
} // namespace

DndSchedule DndSchedule::fromJson(const QJsonObject &json) {
    DndSchedule schedule;
    schedule.enabled = boolOr(json, QLatin1StringView("enabled"));
    // Passing the field as its own default keeps the default values in the header alone: without
    // "start_time" the schedule starts at 22:00.
    schedule.startTime = stringOr(json, QLatin1StringView("start_time"), schedule.startTime);
    schedule.endTime = stringOr(json, QLatin1StringView("end_time"), schedule.endTime);
    for (const QJsonValue &day : arrayOr(json, QLatin1StringView("weekdays"))) {
        // One entry of another kind, such as the text "1", fails the whole schedule and is not
        // skipped. Order and repeats are kept.
        if (!isInteger(day)) throw JsonTypeError(QStringLiteral("weekdays"), QStringLiteral("integer"), kindName(day));
        schedule.weekdays.append(day.toInteger());
    }
    schedule.timezone = stringOr(json, QLatin1StringView("timezone"), schedule.timezone);
    schedule.allowMentions = boolOr(json, QLatin1StringView("allow_mentions"));
    schedule.allowCalls = boolOr(json, QLatin1StringView("allow_calls"));
    return schedule;
}

QJsonObject DndSchedule::toJson() const {
    QJsonArray days;
    for (qint64 day : weekdays) days.append(day);
    return {{QStringLiteral("enabled"), enabled},
            {QStringLiteral("start_time"), startTime},
            {QStringLiteral("end_time"), endTime},
            {QStringLiteral("weekdays"), days},
            {QStringLiteral("timezone"), timezone},
            {QStringLiteral("allow_mentions"), allowMentions},
            {QStringLiteral("allow_calls"), allowCalls}};
}

// The texts go into a single arg call, which replaces the markers in one pass, so a "%1" inside a
// text is not filled in again.
QString DndSchedule::toString() const {
    return QStringLiteral("DndSchedule(enabled: %1, %2-%3, tz: %4)").arg(boolText(enabled), startTime, endTime, timezone);
}

DndState DndState::fromJson(const QJsonObject &json) {
    DndState state;
    state.enabled = boolOr(json, QLatin1StringView("enabled"));
    state.indefinite = boolOr(json, QLatin1StringView("indefinite"));
    state.timezone = optString(json, QLatin1StringView("timezone"));
    // The raw value goes to the parser without optString, so parseNullable decides what happens to
    // a null or a value that is not text.
    state.until = DateTimeParser::parseNullable(json.value(QLatin1StringView("until")));
    // An error inside the schedule passes through here, so no state is returned either.
    if (auto schedule = optObject(json, QLatin1StringView("schedule"))) state.schedule = DndSchedule::fromJson(*schedule);
    return state;
}

QJsonObject DndState::toJson() const {
    // The two flags are written even when false; the keys below appear only when their field is
    // set.
    QJsonObject out{{QStringLiteral("enabled"), enabled}, {QStringLiteral("indefinite"), indefinite}};
    putOptional(out, "timezone", timezone);
    if (until) out.insert(QStringLiteral("until"), wireTime(*until));
    if (schedule) out.insert(QStringLiteral("schedule"), schedule->toJson());
    return out;
}

QString DndState::toString() const {
    return QStringLiteral("DndState(enabled: %1, indefinite: %2, until: %3)")
        .arg(boolText(enabled), boolText(indefinite), dndTimeText(until).value_or(QStringLiteral("null")));
}

} // namespace vintorra
