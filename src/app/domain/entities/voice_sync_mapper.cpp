/*
 * Builds a voice snapshot from a sync payload: its time, the ids of the active conversations and
 * the running rooms. The time is settled first because each room's runtime is stamped with it.
 */
#include "domain/entities/voice_sync_mapper.h"

#include "core/utils/clock.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

namespace vintorra {

namespace {

// Missing, empty, non-text and unparsable values all give none, which lets the caller fall back to
// the clock instead of failing.
std::optional<QDateTime> parseTimestamp(const QJsonValue &value) {
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    auto parsed = DateTimeParser::parseIso(value.toString());
    if (!parsed) return std::nullopt;
    // Brought to UTC so that the stamps are all in one zone.
    return parsed->toUTC();
}

} // namespace

VoiceSyncSnapshot VoiceSyncMapper::fromJson(const QJsonObject &payload, const Clock *clock) {
    using namespace vintorra::json;
    VoiceSyncSnapshot snapshot;
    // Without a usable time in the payload the present moment is used: from the given clock, or
    // from the system when it is null.
    snapshot.timestamp = parseTimestamp(payload.value(QLatin1StringView("sync_timestamp")))
                             .value_or(clock ? clock->now().toUTC() : QDateTime::currentDateTimeUtc());
    for (const QString &id : stringList(payload, QLatin1StringView("all_active_conversation_ids")))
        snapshot.allActiveConversationIds.insert(id);
    for (const QJsonValue &item : arrayOr(payload, QLatin1StringView("active_rooms"))) {
        // A single malformed room fails the whole snapshot, so callers don't get a partial list.
        if (!item.isObject()) throw JsonTypeError(QStringLiteral("active_rooms"), QStringLiteral("object"), kindName(item));
        const QJsonObject room = item.toObject();
        VoiceSyncActiveRoom active;
        // The first two arguments keep the state and room id as read; just the sync time is set,
        // which the runtime's JSON does not carry.
        active.runtime = VoiceRuntime::fromJson(objectOr(room, QLatin1StringView("voice_runtime")))
                             .copyWith(std::nullopt, {}, snapshot.timestamp);
        active.conversationId = stringOr(room, QLatin1StringView("conversation_id"));
        active.roomId = stringOr(room, QLatin1StringView("room_id"));
        active.isCurrentUserParticipant = boolOr(room, QLatin1StringView("is_current_user_participant"));
        snapshot.activeRooms.append(std::move(active));
    }
    return snapshot;
}

} // namespace vintorra
