/*
 * Turns byte counters into bit rates and bit rates into quality levels. Each call compares a
 * counter with the baseline stored by the previous one, then moves that baseline. The local level
 * changes only after several samples agree, whereas a remote level follows every rated sample.
 * Both report a change through the same callback, after the new level is stored.
 */
#include "data/infrastructure/media/mediasoup_quality.h"

namespace vintorra {

namespace {
// Bits per millisecond equal kilobits per second: 125000 bytes in 1000 ms give 1000 kbps. The
// elapsed time must not be zero, which the callers' spacing check ensures.
double kbps(qint64 bytes, qint64 elapsedMs) { return double(bytes) * 8.0 / double(elapsedMs); }
} // namespace

void MediasoupQuality::evaluateLocalNetworkQuality(qint64 bytesSent) {
    const QDateTime now = m_clock.now();
    const qint64 elapsed = m_lastStatsTime.msecsTo(now);
    // A stored count of zero means there is no baseline yet, as after a reset. Neither case
    // touches the counters, so a run of worse or better samples survives it.
    if (elapsed < kMinSampleSpacingMs || m_lastBytesSent == 0) {
        m_lastBytesSent = bytesSent;
        m_lastStatsTime = now;
        return;
    }
    const double rate = kbps(bytesSent - m_lastBytesSent, elapsed);
    m_lastBytesSent = bytesSent;
    m_lastStatsTime = now;
    info(QStringLiteral("Network quality: bitrate=%1kbps, current=%2")
             .arg(QString::number(rate, 'f', 0), mediaQualityLevelName(m_currentQualityLevel)));
    const MediaQualityLevel target = mediaQualityLevelForKbps(rate);
    // A larger enum value is a worse level. The level applied is that of the last sample, so a
    // drop can skip a step.
    if (int(target) > int(m_currentQualityLevel)) {
        ++m_degradeCount;
        m_upgradeCount = 0;
        if (m_degradeCount >= kSamplesToDegrade) {
            applyLevel(target);
            m_degradeCount = 0;
        }
    } else if (int(target) < int(m_currentQualityLevel)) {
        ++m_upgradeCount;
        m_degradeCount = 0;
        if (m_upgradeCount >= kSamplesToUpgrade) {
            applyLevel(target);
            m_upgradeCount = 0;
        }
    } else {
        m_degradeCount = 0;
        m_upgradeCount = 0;
    }
}

void MediasoupQuality::applyLevel(MediaQualityLevel level) {
    if (level == m_currentQualityLevel) return;
    info(QStringLiteral("Quality level changed: %1 -> %2")
             .arg(mediaQualityLevelName(m_currentQualityLevel), mediaQualityLevelName(level)));
    m_currentQualityLevel = level;
    if (onQualityChanged) onQualityChanged();
}

void MediasoupQuality::evaluateRemoteQuality(QString peerId, QString consumerId, qint64 bytesReceived) {
    const QDateTime now = m_clock.now();
    const auto previousTime = m_remoteLastSampleTime.constFind(consumerId);
    const bool hadSample = previousTime != m_remoteLastSampleTime.constEnd();
    // Time and bytes are copied out before the inserts below, which overwrite them and may
    // invalidate the iterator.
    const QDateTime before = hadSample ? *previousTime : QDateTime();
    const qint64 beforeBytes = m_remoteLastBytes.value(consumerId);
    m_remoteLastSampleTime.insert(consumerId, now);
    m_remoteLastBytes.insert(consumerId, bytesReceived);
    if (!hadSample) return;
    const qint64 elapsed = before.msecsTo(now);
    if (elapsed < kMinSampleSpacingMs) return;
    const double rate = kbps(bytesReceived - beforeBytes, elapsed);
    const MediaQualityLevel target = mediaQualityLevelForKbps(rate);
    const auto known = m_remoteQualityLevels.constFind(peerId);
    // Levels are kept per peer but baselines per consumer, so several consumers of one peer write
    // the same level.
    if (known != m_remoteQualityLevels.constEnd() && *known == target) return;
    const QString old = known == m_remoteQualityLevels.constEnd() ? QStringLiteral("unknown") : mediaQualityLevelName(*known);
    m_remoteQualityLevels.insert(peerId, target);
    info(QStringLiteral("Remote quality [%1]: %2 -> %3 (%4kbps)")
             .arg(peerId, old, mediaQualityLevelName(target), QString::number(rate, 'f', 0)));
    if (onQualityChanged) onQualityChanged();
}

// The zero byte count makes the next local sample a mere baseline. The callback is not called.
void MediasoupQuality::resetQualityState() {
    m_currentQualityLevel = MediaQualityLevel::medium;
    m_mediaConfig = MediaConfig::defaults();
    m_lastBytesSent = 0;
    m_lastStatsTime = m_clock.now();
    m_degradeCount = 0;
    m_upgradeCount = 0;
    m_remoteQualityLevels.clear();
    m_remoteLastBytes.clear();
    m_remoteLastSampleTime.clear();
}

} // namespace vintorra
