#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

enum class SoundboardSoundType { bundled, custom };
enum class SoundboardSoundStatus { pending, ready, failed };

// One sound of the soundboard: a built-in one the service offers everywhere, or one a space
// uploaded. An immutable value; changes make copies.
struct SoundboardSound {
    QString id;
    QString name;
    QString emoji;
    SoundboardSoundType type = SoundboardSoundType::bundled;
    qint64 durationMs = 0;
    std::optional<QString> audioAssetKey;
    std::optional<QString> audioUrl;
    std::optional<QString> spaceId;
    std::optional<QString> checksum;
    SoundboardSoundStatus status = SoundboardSoundStatus::ready;
    double volumeOffsetDb = 0.0;
    std::optional<QString> failReason;

    // Every key is optional; a value of the wrong JSON kind fails (json::JsonTypeError).
    static SoundboardSound fromJson(const QJsonObject &json);
    // Merges a partial sound into the one already known: keys present in `json` win (a null gives
    // the field's default), absent ones keep the existing value.
    static SoundboardSound fromJsonPatch(const QJsonObject &json, const std::optional<SoundboardSound> &existing);

    // Names the cached file: a custom sound's checksum, else the asset key, else the id.
    QString cacheKey() const;

    bool operator==(const SoundboardSound &) const = default;
};

} // namespace vintorra
