/*
 * Reads and writes the live voice state of a conversation and makes copies with a new state, room
 * or sync time. A runtime from fromJson has no sync time; VoiceSyncMapper stamps it through
 * copyWith, and VoiceChannelStateMerger later compares those stamps. Equality covers the stamp
 * too, so two runtimes that differ in nothing else are unequal.
 */
#include "domain/entities/voice_runtime.h"

#include "core/utils/json_reader.h"

#include <QJsonArray>

namespace vintorra {

VoiceRuntime VoiceRuntime::fromJson(const QJsonObject &json) {
    using namespace vintorra::json;
    VoiceRuntime r;
    r.active = boolOr(json, QLatin1StringView("active"));
    r.roomId = optString(json, QLatin1StringView("room_id"));
    r.participantsCount = intOr(json, QLatin1StringView("participants_count"));
    r.speakersCount = intOr(json, QLatin1StringView("speakers_count"));
    r.screenSharesCount = intOr(json, QLatin1StringView("screen_shares_count"));
    for (const QJsonValue &item : arrayOr(json, QLatin1StringView("preview"))) {
        // One entry that is not an object fails the whole runtime; it is not skipped.
        if (!item.isObject()) throw JsonTypeError(QStringLiteral("preview"), QStringLiteral("object"), kindName(item));
        r.preview.append(VoiceRuntimePreview::fromJson(item.toObject()));
    }
    // Must match the field's default, so that a parsed and a default-made runtime agree.
    r.profile = stringOr(json, QLatin1StringView("profile"), QStringLiteral("conference"));
    return r;
}

QJsonObject VoiceRuntime::toJson() const {
    QJsonObject out{{QStringLiteral("active"), active}};
    if (roomId) out.insert(QStringLiteral("room_id"), *roomId);
    out.insert(QStringLiteral("participants_count"), participantsCount);
    out.insert(QStringLiteral("speakers_count"), speakersCount);
    out.insert(QStringLiteral("screen_shares_count"), screenSharesCount);
    QJsonArray list;
    for (const VoiceRuntimePreview &p : preview) list.append(p.toJson());
    out.insert(QStringLiteral("preview"), list);
    out.insert(QStringLiteral("profile"), profile);
    return out;
}

VoiceRuntime VoiceRuntime::copyWith(std::optional<bool> newActive, Patch<QString> newRoomId,
                                    Patch<QDateTime> newSyncedAt) const {
    VoiceRuntime copy = *this;
    if (newActive) copy.active = *newActive;
    // A default Patch keeps the current value, while one holding std::nullopt clears it; leaving a
    // room needs the latter.
    copy.roomId = newRoomId.applyTo(roomId);
    copy.syncedAt = newSyncedAt.applyTo(syncedAt);
    return copy;
}

} // namespace vintorra
