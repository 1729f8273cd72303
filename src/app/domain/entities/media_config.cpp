/*
 * Builds the video and audio presets of a call from JSON and finds one by level. The two lists
 * fall back to the built-in ones separately, so a reply with just "video" still gets the default
 * audio. Structs are filled by position, so the order of the values must follow the order of the
 * fields.
 */
#include "domain/entities/media_config.h"

#include "core/utils/json_reader.h"

namespace vintorra {

using namespace json;

namespace {

template <typename Preset>
QList<Preset> presetsFrom(const QJsonObject &json, const char *key, const QList<Preset> &fallback) {
    const QJsonArray list = arrayOr(json, QLatin1StringView(key));
    // The fallback replaces a whole list and never fills gaps: a list holding just "high" stays
    // that way, and asking it for low yields the high preset.
    if (list.isEmpty()) return fallback;
    QList<Preset> out;
    for (const QJsonValue &item : list) {
        // One element that is not an object fails the whole configuration instead of being
        // skipped.
        if (!item.isObject()) throw JsonTypeError(QString::fromLatin1(key), QStringLiteral("object"), kindName(item));
        out.append(Preset::fromJson(item.toObject()));
    }
    return out;
}

} // namespace

VideoQualityPreset VideoQualityPreset::fromJson(const QJsonObject &json) {
    return {mediaQualityLevelFromName(stringOr(json, QLatin1StringView("quality"))),
            intOr(json, QLatin1StringView("width"), 640), intOr(json, QLatin1StringView("height"), 360),
            intOr(json, QLatin1StringView("max_bitrate"), 500000)};
}

AudioQualityPreset AudioQualityPreset::fromJson(const QJsonObject &json) {
    return {mediaQualityLevelFromName(stringOr(json, QLatin1StringView("quality"))),
            intOr(json, QLatin1StringView("max_bitrate"), 32000), boolOr(json, QLatin1StringView("stereo"))};
}

MediaConfig MediaConfig::defaults() {
    return {{{MediaQualityLevel::high, 1280, 720, 1000000},
             {MediaQualityLevel::medium, 640, 360, 500000},
             {MediaQualityLevel::low, 320, 180, 150000}},
            {{MediaQualityLevel::high, 64000, true},
             {MediaQualityLevel::medium, 32000, false},
             {MediaQualityLevel::low, 16000, false}}};
}

MediaConfig MediaConfig::fromJson(const QJsonObject &json) {
    const MediaConfig fallback = defaults();
    return {presetsFrom<VideoQualityPreset>(json, "video", fallback.video),
            presetsFrom<AudioQualityPreset>(json, "audio", fallback.audio)};
}

VideoQualityPreset MediaConfig::videoPreset(MediaQualityLevel level) const {
    for (const VideoQualityPreset &preset : video)
        if (preset.level == level) return preset;
    // The recursion ends after one step, because the default list holds all three levels and the
    // loop finds a match there.
    return video.isEmpty() ? defaults().videoPreset(level) : video.first();
}

AudioQualityPreset MediaConfig::audioPreset(MediaQualityLevel level) const {
    for (const AudioQualityPreset &preset : audio)
        if (preset.level == level) return preset;
    return audio.isEmpty() ? defaults().audioPreset(level) : audio.first();
}

} // namespace vintorra
