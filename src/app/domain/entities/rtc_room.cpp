/*
 * Reads a call room with its members from JSON and writes it back. The start and end times go
 * through roomTime, and the same clock is handed on to each participant, so that fallback times
 * share one source. Times are written as ISO text even when they were read as a seconds object. An
 * element of the wrong kind in the member list stops the whole reading with an exception.
 */
#include "domain/entities/rtc_room.h"

#include "core/utils/clock.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

#include <QJsonArray>

namespace vintorra {

namespace {

QDateTime currentTime(const Clock *clock) { return clock ? clock->now().toLocalTime() : QDateTime::currentDateTime(); }

QDateTime roomTime(const QJsonValue &value, const Clock *clock) {
    if (value.isObject()) {
        const qint64 seconds = json::intOr(value.toObject(), QLatin1StringView("seconds"));
        // An object with "seconds" of 60 becomes one minute past the epoch, shown in local time.
        return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    }
    if (value.isString())
        if (auto parsed = DateTimeParser::parseIso(value.toString())) return *parsed;
    // Reached by unreadable text and by a missing value, null, number, boolean or array.
    return currentTime(clock);
}

} // namespace

RtcRoom RtcRoom::fromJson(const QJsonObject &json, const Clock *clock) {
    using namespace vintorra::json;
    RtcRoom room;
    room.roomId = stringOr(json, QLatin1StringView("room_id"));
    room.conversationId = stringOr(json, QLatin1StringView("conversation_id"));
    room.createdBy = stringOr(json, QLatin1StringView("created_by"));
    room.startedAt = roomTime(json.value(QLatin1StringView("started_at")), clock);
    const QJsonValue ended = json.value(QLatin1StringView("ended_at"));
    // Tested before roomTime is called, as that would turn a missing or null end into the current
    // time and make a running room look ended.
    if (!ended.isUndefined() && !ended.isNull()) room.endedAt = roomTime(ended, clock);
    room.maxParticipants = intOr(json, QLatin1StringView("max_participants"), 20);
    // Taken from its own key, not counted from the list below, so the two can differ.
    room.currentParticipants = intOr(json, QLatin1StringView("current_participants"));
    for (const QJsonValue &item : arrayOr(json, QLatin1StringView("participants"))) {
        // Thrown instead of skipped, unlike the producers within a participant.
        if (!item.isObject()) throw JsonTypeError(QStringLiteral("participants"), QStringLiteral("object"), kindName(item));
        room.participants.append(RtcParticipant::fromJson(item.toObject(), clock));
    }
    return room;
}

QJsonObject RtcRoom::toJson() const {
    QJsonArray list;
    for (const RtcParticipant &participant : participants) list.append(participant.toJson());
    return QJsonObject{
        {QStringLiteral("room_id"), roomId},
        {QStringLiteral("conversation_id"), conversationId},
        {QStringLiteral("created_by"), createdBy},
        {QStringLiteral("started_at"), startedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("ended_at"), endedAt ? QJsonValue(endedAt->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("max_participants"), maxParticipants},
        {QStringLiteral("current_participants"), currentParticipants},
        {QStringLiteral("participants"), list},
    };
}

} // namespace vintorra
