#pragma once

#include "domain/entities/media_quality_level.h"

#include <QJsonObject>
#include <QList>

namespace vintorra {

struct VideoQualityPreset {
    MediaQualityLevel level = MediaQualityLevel::medium;
    qint64 width = 640;
    qint64 height = 360;
    qint64 maxBitrate = 500000;  // bits per second

    // "quality", "width", "height", "max_bitrate"; absent keys take the medium defaults.
    static VideoQualityPreset fromJson(const QJsonObject &json);
    bool operator==(const VideoQualityPreset &other) const = default;
};

struct AudioQualityPreset {
    MediaQualityLevel level = MediaQualityLevel::medium;
    qint64 maxBitrate = 32000;  // Opus average bit rate, bits per second
    bool stereo = false;

    // "quality", "max_bitrate", "stereo".
    static AudioQualityPreset fromJson(const QJsonObject &json);
    bool operator==(const AudioQualityPreset &other) const = default;
};

// The capture and encoding presets of a call's three quality levels ("media_config" of the join reply).
struct MediaConfig {
    QList<VideoQualityPreset> video;
    QList<AudioQualityPreset> audio;

    // 1280×720 at 1 Mb/s, 640×360 at 500 kb/s, 320×180 at 150 kb/s; Opus 64 kb/s stereo, 32 kb/s, 16 kb/s.
    static MediaConfig defaults();
    // A missing or empty list takes the default list. Values of the wrong kind fail (JsonTypeError).
    static MediaConfig fromJson(const QJsonObject &json);

    // The first preset of that level; the first preset of the list when none has it.
    VideoQualityPreset videoPreset(MediaQualityLevel level) const;
    AudioQualityPreset audioPreset(MediaQualityLevel level) const;

    bool operator==(const MediaConfig &other) const = default;
};

} // namespace vintorra
