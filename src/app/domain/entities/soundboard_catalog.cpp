/*
 * Reads the soundboard catalog, its limits and the answer to a play from JSON, and offers lookups
 * and edits on the catalog. Limits are read leniently under two alternative keys, the sound lists
 * strictly through the shared JSON readers. Edits never touch the catalog they are called on: they
 * return a changed copy, which the caller has to keep.
 */
#include "domain/entities/soundboard_catalog.h"

#include "core/utils/json_reader.h"

namespace vintorra {

using namespace json;

namespace {

// The returned reference is to `slot`, so the caller's variable must outlive its use. The second
// key is tried only when the first is absent or null: a first key holding a text is returned as it
// is, and the caller then finds no number even if the second key has one.
const QJsonValue &firstPresent(const QJsonObject &json, const char *first, const char *second, QJsonValue &slot) {
    slot = json.value(QLatin1StringView(first));
    if (slot.isUndefined() || slot.isNull()) slot = json.value(QLatin1StringView(second));
    return slot;
}

std::optional<qint64> limitInt(const QJsonObject &json, const char *first, const char *second) {
    QJsonValue slot;
    const QJsonValue &value = firstPresent(json, first, second, slot);
    if (!value.isDouble()) return std::nullopt;
    // The fraction is cut off, not rounded: 2.9 becomes 2.
    return static_cast<qint64>(value.toDouble());
}

std::optional<double> limitReal(const QJsonObject &json, const char *first, const char *second) {
    QJsonValue slot;
    const QJsonValue &value = firstPresent(json, first, second, slot);
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}

QList<SoundboardSound> soundListOf(const QJsonObject &json, QLatin1StringView key) {
    QList<SoundboardSound> sounds;
    for (const QJsonValue &element : arrayOr(json, key)) {
        if (!element.isObject()) continue;
        SoundboardSound sound = SoundboardSound::fromJson(element.toObject());
        // Without an id a sound could not be told apart by `find`, `remove` or `upsert`.
        if (!sound.id.isEmpty()) sounds.append(std::move(sound));
    }
    return sounds;
}

} // namespace

SoundboardLimits SoundboardLimits::fromJson(const QJsonObject &json) {
    SoundboardLimits limits;
    limits.maxCustomSounds = limitInt(json, "max_custom_sounds", "custom_max_count");
    limits.maxFileSizeBytes = limitInt(json, "max_file_size_bytes", "file_size_max_bytes");
    limits.maxDurationMs = limitInt(json, "max_duration_ms", "duration_max_ms");
    QJsonValue slot;
    const QJsonValue &types = firstPresent(json, "allowed_mime_types", "mime_types", slot);
    // `toArray` gives an empty array for a value of another kind, so the loop simply does not run
    // and the list stays empty.
    for (const QJsonValue &type : types.toArray())
        if (type.isString() && !type.toString().isEmpty()) limits.allowedMimeTypes.append(type.toString());
    limits.sourceMaxFileSizeBytes = limitInt(json, "source_max_file_size_bytes", "source_file_size_max_bytes");
    limits.sourceMaxDurationMs = limitInt(json, "source_max_duration_ms", "source_duration_max_ms");
    limits.volumeOffsetDbMin = limitReal(json, "volume_offset_db_min", "min_volume_offset_db");
    limits.volumeOffsetDbMax = limitReal(json, "volume_offset_db_max", "max_volume_offset_db");
    return limits;
}

SoundboardCatalog SoundboardCatalog::fromJson(const QJsonObject &json) {
    SoundboardCatalog catalog;
    catalog.bundled = soundListOf(json, QLatin1StringView("bundled"));
    catalog.custom = soundListOf(json, QLatin1StringView("custom"));
    if (const auto limits = optObject(json, QLatin1StringView("limits"))) catalog.limits = SoundboardLimits::fromJson(*limits);
    return catalog;
}

QList<SoundboardSound> SoundboardCatalog::all() const { return bundled + custom; }

// Built-in sounds are searched first, so they win if both lists hold the id. The result is a copy;
// changing it leaves the catalog as it was.
std::optional<SoundboardSound> SoundboardCatalog::find(const QString &id) const {
    for (const QList<SoundboardSound> *list : {&bundled, &custom})
        for (const SoundboardSound &sound : *list)
            if (sound.id == id) return sound;
    return std::nullopt;
}

// Both lists are filtered because an id alone does not say which one holds the sound. An unknown
// id gives an equal copy.
SoundboardCatalog SoundboardCatalog::remove(const QString &id) const {
    SoundboardCatalog next = *this;
    const auto sameId = [&id](const SoundboardSound &sound) { return sound.id == id; };
    next.bundled.removeIf(sameId);
    next.custom.removeIf(sameId);
    return next;
}

SoundboardCatalog SoundboardCatalog::upsert(const SoundboardSound &sound) const {
    SoundboardCatalog next = *this;
    // The reference must point into `next`, the copy being returned, as this catalog is const.
    QList<SoundboardSound> &list = sound.type == SoundboardSoundType::custom ? next.custom : next.bundled;
    bool replaced = false;
    for (SoundboardSound &existing : list) {
        // The loop does not stop at the first match, so each entry with this id in the list is
        // replaced.
        if (existing.id != sound.id) continue;
        existing = sound;
        replaced = true;
    }
    if (!replaced) list.append(sound);
    return next;
}

SoundboardPlayback SoundboardPlayback::fromJson(const QJsonObject &payload) {
    const QJsonValue sound = payload.value(QLatin1StringView("sound"));
    // A missing or non-object "sound" yields a sound with default fields and an empty id, not a
    // failure.
    return SoundboardPlayback{SoundboardSound::fromJson(sound.isObject() ? sound.toObject() : QJsonObject{})};
}

} // namespace vintorra
