/*
 * Two pure functions for local playback: one turns volume and offset into a percentage, the other
 * compares device names.
 */
#include "data/services/soundboard/soundboard_audio_service.h"

#include <algorithm>
#include <cmath>

namespace vintorra {

double soundboardVolumePercent(double volume, double offsetDb) {
    // Volume 0.5 with +6 dB gives about 99.8; volume 1 with +12 dB gives about 398, held at 200.
    const double gain = std::clamp(volume, 0.0, 1.0) * std::pow(10.0, offsetDb / 20.0);
    return std::clamp(gain * 100.0, 0.0, 200.0);
}

bool soundboardAudioDeviceMatches(const QString &candidateDescription, const QString &candidateName,
                                  const QString &preferredId, const QString &preferredLabel) {
    const auto norm = [](const QString &text) { return text.trimmed().toLower(); };
    const QString description = norm(candidateDescription);
    const QString name = norm(candidateName);
    const QString id = norm(preferredId);
    const QString label = norm(preferredLabel);
    if (!id.isEmpty() && name == id) return true;
    if (!label.isEmpty() && name == label) return true;
    // An empty text is contained in every string, so it must be ruled out before the contains
    // checks.
    if (label.isEmpty() || description.isEmpty()) return false;
    return description == label || description.contains(label) || label.contains(description);
}

} // namespace vintorra
