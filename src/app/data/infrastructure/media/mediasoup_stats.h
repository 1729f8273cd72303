#pragma once

#include "data/infrastructure/media/mediasoup_quality.h"

namespace vintorra {

// Statistics of the media engine: a health log of every producer and consumer (now and every
// 15 s until it closes) that also feeds the quality levels; the local microphone level every
// 50 ms while monitored; and speaking levels ("local" and per remote user) every 200 ms while
// detecting. Statistics never fail an operation.
class MediasoupStats : public MediasoupQuality {
    Q_OBJECT
public:
    static constexpr Millis kStatsInterval = 15s;
    static constexpr Millis kAudioLevelInterval = 50ms;
    static constexpr Millis kSpeakingInterval = 200ms;

    using MediasoupQuality::MediasoupQuality;

    void startProducerStatsMonitoring(SfuProducerPtr producer);
    void startConsumerStatsMonitoring(SfuConsumerPtr consumer);
    void startAudioLevelMonitoring() override;
    void stopAudioLevelMonitoring() override;
    void startSpeakingDetection() override;
    void stopSpeakingDetection() override;

    bool isAudioLevelMonitoring() const { return bool(m_audioLevelTimer); }
    bool isSpeakingDetection() const { return bool(m_speakingTimer); }

    QCoro::Task<> logProducerStats(SfuProducerPtr producer);
    QCoro::Task<> logConsumerStats(SfuConsumerPtr consumer);

protected:
    void cancelStatsTimers() { m_statsTimers.clear(); }

private:
    void startPeriodic(std::function<bool()> closed, std::function<void()> pass);
    QCoro::Task<> audioLevelTick();
    QCoro::Task<> speakingTick();
};

} // namespace vintorra
