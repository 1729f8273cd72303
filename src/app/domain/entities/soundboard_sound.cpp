/*
 * Reads sounds from JSON, merges partial updates into known ones and picks the name under which
 * audio is cached. A patch goes through the same full read as a new sound, so both follow the same
 * defaults and type checks. The merge then uses the raw JSON only to learn which keys were sent.
 */
#include "domain/entities/soundboard_sound.h"

#include "core/utils/json_reader.h"

namespace vintorra {

using namespace json;

namespace {

// Only the exact text "custom" gives a custom sound; a missing or unknown type counts as built-in.
SoundboardSoundType soundTypeOf(const std::optional<QString> &text) {
    return text && *text == QLatin1StringView("custom") ? SoundboardSoundType::custom : SoundboardSoundType::bundled;
}

// A missing or unknown status counts as ready, so only "pending" and "failed" change it.
SoundboardSoundStatus soundStatusOf(const std::optional<QString> &text) {
    if (!text) return SoundboardSoundStatus::ready;
    if (*text == QLatin1StringView("pending")) return SoundboardSoundStatus::pending;
    if (*text == QLatin1StringView("failed")) return SoundboardSoundStatus::failed;
    return SoundboardSoundStatus::ready;
}

} // namespace

SoundboardSound SoundboardSound::fromJson(const QJsonObject &json) {
    SoundboardSound sound;
    sound.id = stringOr(json, QLatin1StringView("id"));
    // The second key is read only when "id" gives nothing, so "id" wins when both are filled.
    if (sound.id.isEmpty()) sound.id = stringOr(json, QLatin1StringView("sound_id"));
    sound.name = stringOr(json, QLatin1StringView("name"));
    sound.emoji = stringOr(json, QLatin1StringView("emoji"));
    sound.type = soundTypeOf(optString(json, QLatin1StringView("sound_type")));
    sound.durationMs = intTruncatedOr(json, QLatin1StringView("duration_ms"));
    sound.audioAssetKey = optString(json, QLatin1StringView("audio_asset_key"));
    sound.audioUrl = optString(json, QLatin1StringView("audio_url"));
    sound.spaceId = optString(json, QLatin1StringView("space_id"));
    sound.checksum = optString(json, QLatin1StringView("checksum"));
    sound.status = soundStatusOf(optString(json, QLatin1StringView("status")));
    sound.volumeOffsetDb = numberOr(json, QLatin1StringView("volume_offset_db"));
    sound.failReason = optString(json, QLatin1StringView("fail_reason"));
    return sound;
}

SoundboardSound SoundboardSound::fromJsonPatch(const QJsonObject &json, const std::optional<SoundboardSound> &existing) {
    // Read before anything is merged: a value of the wrong kind throws here, and the caller's
    // sound stays untouched.
    const SoundboardSound read = fromJson(json);
    if (!existing) return read;
    // The whole read already gives a null its default, so a present key simply takes the read value.
    const auto has = [&json](const char *key) { return json.contains(QLatin1StringView(key)); };
    SoundboardSound merged = *existing;
    // The id does not follow the presence rule: a null or empty one keeps the known id. Testing
    // the read value also covers an id sent as "sound_id".
    if (!read.id.isEmpty()) merged.id = read.id;
    if (has("name")) merged.name = read.name;
    if (has("emoji")) merged.emoji = read.emoji;
    if (has("sound_type")) merged.type = read.type;
    if (has("duration_ms")) merged.durationMs = read.durationMs;
    if (has("audio_asset_key")) merged.audioAssetKey = read.audioAssetKey;
    if (has("audio_url")) merged.audioUrl = read.audioUrl;
    if (has("space_id")) merged.spaceId = read.spaceId;
    if (has("checksum")) merged.checksum = read.checksum;
    if (has("volume_offset_db")) merged.volumeOffsetDb = read.volumeOffsetDb;
    if (has("status")) merged.status = read.status;
    // Must come after the status merge, since it looks at the resulting status. A patch of just
    // {"status": "ready"} on a failed sound thus clears the old reason, while {"status": "failed"}
    // keeps it. A reason that is sent is taken whatever the status.
    if (has("fail_reason"))
        merged.failReason = read.failReason;
    else if (merged.status == SoundboardSoundStatus::ready)
        merged.failReason.reset();
    return merged;
}

QString SoundboardSound::cacheKey() const {
    // A built-in sound skips this even when it has a checksum, and an empty checksum falls through
    // to the asset key.
    if (type == SoundboardSoundType::custom && checksum && !checksum->isEmpty()) return *checksum;
    if (audioAssetKey) return *audioAssetKey;
    return id;
}

} // namespace vintorra
