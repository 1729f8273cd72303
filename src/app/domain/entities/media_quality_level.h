#pragma once

#include <QString>

namespace vintorra {

// Quality of a media path, best first: a higher index is a worse level.
enum class MediaQualityLevel { high = 0, medium = 1, low = 2 };

// "high", "medium", "low": the name used in JSON and in log lines.
inline QString mediaQualityLevelName(MediaQualityLevel level) {
    switch (level) {
    case MediaQualityLevel::high: return QStringLiteral("high");
    case MediaQualityLevel::low: return QStringLiteral("low");
    case MediaQualityLevel::medium: break;
    }
    return QStringLiteral("medium");
}

// Exactly "high" or "low"; every other text (also "HIGH" or "") is medium.
inline MediaQualityLevel mediaQualityLevelFromName(const QString &name) {
    if (name == QLatin1StringView("high")) return MediaQualityLevel::high;
    if (name == QLatin1StringView("low")) return MediaQualityLevel::low;
    return MediaQualityLevel::medium;
}

// The level for a rate in kilobits per second: below 100 low, below 400 medium, else high.
inline MediaQualityLevel mediaQualityLevelForKbps(double kbps) {
    if (kbps < 100) return MediaQualityLevel::low;
    if (kbps < 400) return MediaQualityLevel::medium;
    return MediaQualityLevel::high;
}

} // namespace vintorra
