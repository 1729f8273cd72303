/*
 * Turns a track's reported settings into a JSON object that holds just the known values, so a
 * reader must take a missing key as unknown.
 */
#include "domain/services/media/media_stream_track.h"

namespace vintorra {

QJsonObject MediaTrackSettings::toJson() const {
    QJsonObject out;
    // The optionals are tested for presence, not for truth: a rotation of 0 or an echoCancellation
    // of false is still written. The two strings have no such state, so empty counts as unknown.
    if (width) out.insert(QStringLiteral("width"), *width);
    if (height) out.insert(QStringLiteral("height"), *height);
    if (rotation) out.insert(QStringLiteral("rotation"), *rotation);
    if (frameRate) out.insert(QStringLiteral("frameRate"), *frameRate);
    if (!facingMode.isEmpty()) out.insert(QStringLiteral("facingMode"), facingMode);
    if (!deviceId.isEmpty()) out.insert(QStringLiteral("deviceId"), deviceId);
    if (autoGainControl) out.insert(QStringLiteral("autoGainControl"), *autoGainControl);
    if (echoCancellation) out.insert(QStringLiteral("echoCancellation"), *echoCancellation);
    if (noiseSuppression) out.insert(QStringLiteral("noiseSuppression"), *noiseSuppression);
    if (sampleRate) out.insert(QStringLiteral("sampleRate"), *sampleRate);
    if (channelCount) out.insert(QStringLiteral("channelCount"), *channelCount);
    return out;
}

} // namespace vintorra
