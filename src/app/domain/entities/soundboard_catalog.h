#pragma once

#include "domain/entities/soundboard_sound.h"

#include <QList>
#include <QStringList>

namespace vintorra {

// The service's limits for a space's own sounds: the processed sound, the file picked before
// trimming ("source"), and the range of the volume offset. Each field has a second, older key.
struct SoundboardLimits {
    std::optional<qint64> maxCustomSounds;
    std::optional<qint64> maxFileSizeBytes;
    std::optional<qint64> maxDurationMs;
    QStringList allowedMimeTypes;
    std::optional<qint64> sourceMaxFileSizeBytes;
    std::optional<qint64> sourceMaxDurationMs;
    std::optional<double> volumeOffsetDbMin;
    std::optional<double> volumeOffsetDbMax;

    // Lenient: a value of another kind gives none (or an empty list), never a failure.
    static SoundboardLimits fromJson(const QJsonObject &json);
    bool operator==(const SoundboardLimits &) const = default;
};

// The sounds of a space or call: the built-in ones, then the space's own, and the limits.
struct SoundboardCatalog {
    QList<SoundboardSound> bundled;
    QList<SoundboardSound> custom;
    std::optional<SoundboardLimits> limits;

    // Elements that are not maps are skipped and sounds without id dropped; a "bundled" or
    // "custom" that is not a list, or "limits" that is not a map, fails the whole read.
    static SoundboardCatalog fromJson(const QJsonObject &json);

    QList<SoundboardSound> all() const;
    std::optional<SoundboardSound> find(const QString &id) const;
    bool isEmpty() const { return bundled.isEmpty() && custom.isEmpty(); }
    SoundboardCatalog remove(const QString &id) const;
    // Replaces the sound of the same id in place in the list its type names, or appends it there.
    SoundboardCatalog upsert(const SoundboardSound &sound) const;

    bool operator==(const SoundboardCatalog &) const = default;
};

// The answer to a play: the sound the service played (read from an empty map when absent).
struct SoundboardPlayback {
    SoundboardSound sound;
    static SoundboardPlayback fromJson(const QJsonObject &payload);
};

} // namespace vintorra
