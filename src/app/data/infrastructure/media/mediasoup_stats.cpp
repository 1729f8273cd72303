/*
 * Polls the statistics of a call's media producers and consumers and turns them into log lines,
 * quality evaluations and level signals. Producer and consumer monitoring share one periodic
 * helper, whose timers sit in m_statsTimers and drop out by themselves once the watched object is
 * closed or gone. The audio level and speaking timers instead run until they are stopped or
 * restarted, and read m_audioProducer and m_consumers afresh on every tick. Each pass is a spawned
 * coroutine that suspends in getStats, during which this object may be destroyed, so a QPointer is
 * checked before members are used again.
 */
#include "data/infrastructure/media/mediasoup_stats.h"

#include "core/utils/task.h"

#include <QPointer>
#include <QtMath>

namespace vintorra {

namespace {

// A missing or null entry becomes the text "null", so the log tells a value that was not reported
// from one that is really 0.
QString valueText(const QVariantMap &values, const char *name) {
    const QVariant value = values.value(QString::fromLatin1(name));
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// Unlike valueText, a missing counter reads as "0" here, so a log line cannot tell it from a
// counter that has not moved.
QString countText(const QVariantMap &values, const char *name) {
    const QVariant value = values.value(QString::fromLatin1(name));
    return value.isValid() && !value.isNull() ? value.toString() : QStringLiteral("0");
}

// A missing key yields an invalid QVariant, which converts to 0, so a report type without the
// counter simply adds no traffic.
qint64 countOf(const QVariantMap &values, const char *name) {
    return values.value(QString::fromLatin1(name)).toLongLong();
}

// A whole number above 0, as the quality evaluation takes it.
std::optional<qint64> wholePositive(const QVariant &value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || number <= 0 || number != std::floor(number)) return std::nullopt;
    return qint64(number);
}

QString statsFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString statsOptionalText(const std::optional<int> &value) { return value ? QString::number(*value) : QStringLiteral("null"); }
QString optionalFlag(const std::optional<bool> &value) { return value ? statsFlag(*value) : QStringLiteral("null"); }

} // namespace

// Runs one pass at once, so the first figures do not wait for kStatsInterval, then repeats. Each
// tick asks closed() before pass(), so nothing is polled after the close, and the timer lives on
// for up to one interval after it.
void MediasoupStats::startPeriodic(std::function<bool()> closed, std::function<void()> pass) {
    pass();
    // The callback must recognise its own timer in m_statsTimers, but the pointer exists only once
    // startTimer has returned. This shared holder is captured empty and filled in afterwards.
    auto self = std::make_shared<ClockTimer *>(nullptr);
    DeferredTimer timer = m_clock.startTimer(kStatsInterval, true, this, [this, closed, pass, self] {
        if (!closed()) {
            pass();
            return;
        }
        // A closed producer or consumer ends its own timer.
        for (auto it = m_statsTimers.begin(); it != m_statsTimers.end(); ++it) {
            if (it->get() == *self) {
                m_statsTimers.erase(it);
                // The erase has invalidated the iterator, so the loop must not go on.
                return;
            }
        }
    });
    *self = timer.get();
    m_statsTimers.push_back(std::move(timer));
}

void MediasoupStats::startProducerStatsMonitoring(SfuProducerPtr producer) {
    // The timer holds only a weak reference, so monitoring does not keep a producer alive. An
    // expired one counts as closed and ends the timer; a running pass holds its own strong
    // reference until it finishes.
    std::weak_ptr<SfuProducer> weak = producer;
    QPointer<MediasoupStats> self(this);
    startPeriodic([weak] { auto p = weak.lock(); return !p || p->closed(); },
                  [self, weak] {
                      if (auto p = weak.lock(); p && self) spawn(self->logProducerStats(p), "producer stats");
                  });
}

void MediasoupStats::startConsumerStatsMonitoring(SfuConsumerPtr consumer) {
    std::weak_ptr<SfuConsumer> weak = consumer;
    QPointer<MediasoupStats> self(this);
    startPeriodic([weak] { auto c = weak.lock(); return !c || c->closed(); },
                  [self, weak] {
                      if (auto c = weak.lock(); c && self) spawn(self->logConsumerStats(c), "consumer stats");
                  });
}

// The producer is taken by value, so the coroutine frame owns a reference across the suspension.
// Id and kind are copied up front for the log texts, including the one for a failed request.
QCoro::Task<> MediasoupStats::logProducerStats(SfuProducerPtr producer) {
    QPointer<MediasoupStats> self(this);
    const QString id = producer->id();
    const QString kind = producer->kind();
    try {
        const QList<SfuStatsReport> reports = co_await producer->getStats();
        if (!self) co_return;
        bool traffic = false;
        for (const SfuStatsReport &report : reports) {
            // An outbound-rtp report describes what is sent, a media-source report the captured
            // input before encoding. Other types are skipped and do not count as traffic either.
            if (report.type != QLatin1StringView("outbound-rtp") && report.type != QLatin1StringView("media-source")) continue;
            const qint64 packets = countOf(report.values, "packetsSent");
            const qint64 bytes = countOf(report.values, "bytesSent");
            // One report with packets or bytes is enough for the whole pass, so a media-source
            // report without these counters does not trigger the warning when the outbound one has
            // them.
            if (packets > 0 || bytes > 0) traffic = true;
            QString line = QStringLiteral("Producer %1 (%2) stats: packetsSent=%3, bytesSent=%4").arg(id, report.type).arg(packets).arg(bytes);
            if (report.values.contains(QStringLiteral("audioLevel")))
                line += QStringLiteral(", audioLevel=") + valueText(report.values, "audioLevel");
            info(line);
            // Audio gets a diagnostic line for either report type. For other kinds only
            // outbound-rtp goes further, into the quality evaluation, and a media-source report
            // ends with the general line above.
            if (kind == QLatin1StringView("audio") && report.type == QLatin1StringView("media-source")) {
                debugPrint(QStringLiteral("[AUDIO_DIAG] PRODUCER_MEDIA_SOURCE producerPaused=%1 audioLevel=%2 totalAudioEnergy=%3 "
                                          "totalSamplesDuration=%4 echoReturnLoss=%5 echoReturnLossEnhancement=%6 "
                                          "droppedSamplesDuration=%7 droppedSamplesEvents=%8")
                               .arg(statsFlag(producer->paused()), valueText(report.values, "audioLevel"),
                                    valueText(report.values, "totalAudioEnergy"), valueText(report.values, "totalSamplesDuration"),
                                    valueText(report.values, "echoReturnLoss"),
                                    valueText(report.values, "echoReturnLossEnhancement"),
                                    valueText(report.values, "droppedSamplesDuration"),
                                    valueText(report.values, "droppedSamplesEvents")));
            } else if (kind == QLatin1StringView("audio")) {
                debugPrint(QStringLiteral("[AUDIO_DIAG] PRODUCER_OUTBOUND_RTP producerPaused=%1 packetsSent=%2 bytesSent=%3 "
                                          "headerBytesSent=%4 retransmittedPacketsSent=%5")
                               .arg(statsFlag(producer->paused()))
                               .arg(packets)
                               .arg(bytes)
                               .arg(valueText(report.values, "headerBytesSent"), valueText(report.values, "retransmittedPacketsSent")));
            } else if (report.type == QLatin1StringView("outbound-rtp")) {
                // The evaluation gets the byte total as reported, not a difference since the last
                // pass. A missing or zero total is not passed on, so nothing is evaluated before
                // the first bytes are sent.
                if (auto whole = wholePositive(report.values.value(QStringLiteral("bytesSent"))))
                    evaluateLocalNetworkQuality(*whole);
            }
        }
        // Also reached when getStats returned no matching report at all, not just when the
        // counters are 0.
        if (!traffic) error(QStringLiteral("WARNING: Producer %1 (%2) is sending ZERO packets/bytes!").arg(id, kind));
    } catch (...) {
        if (!self) co_return;
        // The exception is turned into text and logged here, so one failed request does not end
        // the monitoring; the next tick tries again.
        error(QStringLiteral("Failed to get stats for producer %1: %2").arg(id, currentErrorText(std::current_exception())));
    }
    if (!self) co_return;
    // A failed getStats falls through to here as well, so the track's state is logged even when
    // there are no figures.
    const MediaTrackPtr track = producer->track();
    if (!track) co_return;
    const MediaTrackSettings s = track->settings();
    if (kind == QLatin1StringView("video")) {
        debugPrint(QStringLiteral("[VIDEO_DIAG] PRODUCER_PERIODIC | width=%1 | height=%2 | rotation=%3")
                       .arg(statsOptionalText(s.width), statsOptionalText(s.height), statsOptionalText(s.rotation)));
    } else {
        // The first arg call fills %1 to %9 in one go; %10 is then the lowest marker left and
        // takes the channel count from the second call.
        debugPrint(QStringLiteral("[AUDIO_DIAG] PRODUCER_TRACK_STATE | trackId=%1 | enabled=%2 | muted=%3 | producerPaused=%4 | "
                                  "agc=%5 | aec=%6 | ns=%7 | deviceId=%8 | sampleRate=%9 | channelCount=%10")
                       .arg(track->id(), statsFlag(track->enabled()), statsFlag(track->muted()), statsFlag(producer->paused()),
                            optionalFlag(s.autoGainControl), optionalFlag(s.echoCancellation), optionalFlag(s.noiseSuppression),
                            s.deviceId.isEmpty() ? QStringLiteral("null") : s.deviceId, statsOptionalText(s.sampleRate))
                       .arg(statsOptionalText(s.channelCount)));
    }
}

QCoro::Task<> MediasoupStats::logConsumerStats(SfuConsumerPtr consumer) {
    QPointer<MediasoupStats> self(this);
    const QString id = consumer->id();
    const QString kind = consumer->kind();
    try {
        const QList<SfuStatsReport> reports = co_await consumer->getStats();
        if (!self) co_return;
        bool traffic = false;
        for (const SfuStatsReport &report : reports) {
            // Both report types count towards traffic, but only inbound-rtp leads to the decode
            // line and the quality evaluation below.
            if (report.type != QLatin1StringView("inbound-rtp") && report.type != QLatin1StringView("track")) continue;
            const qint64 packets = countOf(report.values, "packetsReceived");
            const qint64 bytes = countOf(report.values, "bytesReceived");
            if (packets > 0 || bytes > 0) traffic = true;
            QString line = QStringLiteral("Consumer %1 (%2) stats: packetsReceived=%3, bytesReceived=%4").arg(id, report.type).arg(packets).arg(bytes);
            if (report.values.contains(QStringLiteral("audioLevel")))
                line += QStringLiteral(", audioLevel=") + valueText(report.values, "audioLevel");
            info(line);
            if (kind == QLatin1StringView("video") && report.type == QLatin1StringView("inbound-rtp")) {
                const QVariantMap &v = report.values;
                // Two format strings are joined, each numbered from %1; this works because the arg
                // calls bind before the plus. Within the first, %10 is left for the separate arg
                // call after the nine others.
                info(QStringLiteral("Consumer %1 video decode stats: packetsLost=%2, jitter=%3, framesReceived=%4, framesDecoded=%5, "
                                    "framesDropped=%6, freezeCount=%7, freezesDurationSec=%8, keyFramesDecoded=%9, firCount=%10, ")
                         .arg(id, countText(v, "packetsLost"), valueText(v, "jitter"), valueText(v, "framesReceived"),
                              countText(v, "framesDecoded"), countText(v, "framesDropped"), countText(v, "freezeCount"),
                              valueText(v, "totalFreezesDuration"), countText(v, "keyFramesDecoded"))
                         .arg(countText(v, "firCount")) +
                     QStringLiteral("pliCount=%1, nackCount=%2, jitterBufferDelaySec=%3, decoder=%4, totalDecodeTimeSec=%5, "
                                    "totalInterFrameDelaySec=%6")
                         .arg(countText(v, "pliCount"), countText(v, "nackCount"), valueText(v, "jitterBufferDelay"),
                              valueText(v, "decoderImplementation"), valueText(v, "totalDecodeTime"),
                              valueText(v, "totalInterFrameDelay")));
                // Remote quality is evaluated per consumer, with the peer and consumer ids, and
                // only once a positive whole byte total is reported.
                if (auto whole = wholePositive(v.value(QStringLiteral("bytesReceived"))))
                    evaluateRemoteQuality(consumer->peerId(), id, *whole);
            }
        }
        if (!traffic) {
            const MediaTrackPtr track = consumer->track();
            // The track's own kind is preferred for the text, and the consumer's kind stands in
            // when there is no track.
            error(QStringLiteral("WARNING: Consumer %1 (%2) is receiving ZERO packets/bytes!").arg(id, track ? track->kind() : kind));
        }
    } catch (...) {
        if (!self) co_return;
        error(QStringLiteral("Failed to get stats for consumer %1: %2").arg(id, currentErrorText(std::current_exception())));
    }
    // Audio consumers are done here, since the line below reports only picture size and rotation.
    // For video it is written even after a failed getStats.
    if (!self || kind != QLatin1StringView("video")) co_return;
    if (const MediaTrackPtr track = consumer->track()) {
        const MediaTrackSettings s = track->settings();
        debugPrint(QStringLiteral("[VIDEO_DIAG] CONSUMER_PERIODIC | consumerId=%1 | width=%2 | height=%3 | rotation=%4")
                       .arg(id, statsOptionalText(s.width), statsOptionalText(s.height), statsOptionalText(s.rotation)));
    }
}

void MediasoupStats::startAudioLevelMonitoring() {
    // Stopping first makes a repeated start replace the running timer instead of adding a second
    // one. The producer may still be null at this point; ticks do nothing until there is one.
    stopAudioLevelMonitoring();
    debugPrint(QStringLiteral("[AUDIO_DIAG] startAudioLevelMonitoring (50ms polling) producerPaused=%1")
                   .arg(m_audioProducer ? statsFlag(m_audioProducer->paused()) : QStringLiteral("null")));
    m_audioLevelTimer = m_clock.startTimer(kAudioLevelInterval, true, this,
                                           [this] { spawn(audioLevelTick(), "audio level tick"); });
}

void MediasoupStats::stopAudioLevelMonitoring() {
    // Stopping when nothing runs is a no-op without a log line, so the call from
    // startAudioLevelMonitoring logs a stop only on a real restart.
    if (!m_audioLevelTimer) return;
    debugPrint(QStringLiteral("[AUDIO_DIAG] stopAudioLevelMonitoring"));
    m_audioLevelTimer.reset();
}

QCoro::Task<> MediasoupStats::audioLevelTick() {
    // The local copy keeps this producer alive during the await, even if m_audioProducer is
    // replaced or cleared meanwhile.
    const SfuProducerPtr producer = m_audioProducer;
    if (!producer || producer->closed()) co_return;
    QPointer<MediasoupStats> self(this);
    try {
        const QList<SfuStatsReport> reports = co_await producer->getStats();
        if (!self) co_return;
        for (const SfuStatsReport &report : reports) {
            if (report.type != QLatin1StringView("media-source")) continue;
            // Only the first media-source report counts, and its level goes out unscaled, with 0
            // for a missing value. Without such a report, or when getStats throws, the tick emits
            // nothing.
            Q_EMIT audioLevel(report.values.value(QStringLiteral("audioLevel")).toDouble());
            co_return;
        }
    } catch (...) {
    }
}

void MediasoupStats::startSpeakingDetection() {
    stopSpeakingDetection();
    debugPrint(QStringLiteral("[AUDIO_DIAG] startSpeakingDetection (200ms polling) producerPaused=%1")
                   .arg(m_audioProducer ? statsFlag(m_audioProducer->paused()) : QStringLiteral("null")));
    m_speakingTimer = m_clock.startTimer(kSpeakingInterval, true, this, [this] { spawn(speakingTick(), "speaking tick"); });
}

void MediasoupStats::stopSpeakingDetection() {
    if (!m_speakingTimer) return;
    debugPrint(QStringLiteral("[AUDIO_DIAG] stopSpeakingDetection"));
    m_speakingTimer.reset();
}

// Collects one level per speaker, asking the local producer and then the consumers one after
// another, and emits them together at the end. A request that throws only leaves its own entry
// out.
QCoro::Task<> MediasoupStats::speakingTick() {
    QPointer<MediasoupStats> self(this);
    QHash<QString, double> levels;
    const SfuProducerPtr producer = m_audioProducer;
    if (producer && !producer->closed()) {
        try {
            const QList<SfuStatsReport> reports = co_await producer->getStats();
            for (const SfuStatsReport &report : reports) {
                if (report.type != QLatin1StringView("media-source")) continue;
                const double level = report.values.value(QStringLiteral("audioLevel")).toDouble();
                // The square root lifts quiet speech: a level of 0.04 becomes 0.2 and 0.25 becomes
                // 0.5. Negative input is raised to 0 first, because its root would be NaN, and the
                // result is capped at 1.
                levels.insert(QStringLiteral("local"), std::clamp(std::sqrt(std::max(level, 0.0)), 0.0, 1.0));
                break;
            }
        } catch (...) {
        }
        // Checked after the try block so that it covers both success and failure; the loop above
        // touches only locals, but m_consumers below belongs to the object.
        if (!self) co_return;
    }
    // Iterates over a copy, because m_consumers may change while the loop is suspended. The copied
    // pointers keep the consumers alive, and one closed in the meantime is skipped when its turn
    // comes.
    const QList<SfuConsumerPtr> consumers = m_consumers.values();
    for (const SfuConsumerPtr &consumer : consumers) {
        const MediaTrackPtr track = consumer->track();
        if (consumer->closed() || !track || track->kind() != QLatin1StringView("audio")) continue;
        try {
            const QList<SfuStatsReport> reports = co_await consumer->getStats();
            for (const SfuStatsReport &report : reports) {
                if (report.type != QLatin1StringView("inbound-rtp") && report.type != QLatin1StringView("track")) continue;
                const double level = report.values.value(QStringLiteral("audioLevel")).toDouble();
                // The first positive level wins, so a report without audioLevel, which reads as 0,
                // does not hide a later one that has it. Remote levels are stored without the
                // square root used for the local one.
                if (level > 0) {
                    // Levels are keyed by peer, so if a peer has several audio consumers with a
                    // positive level, the one visited last overwrites the others.
                    levels.insert(consumer->peerId(), level);
                    break;
                }
            }
        } catch (...) {
        }
        if (!self) co_return;
    }
    // Emitted even when the hash is empty. A silent or failed peer is missing from it rather than
    // listed with 0, while "local" can be present with 0.
    Q_EMIT speakingLevels(levels);
}

} // namespace vintorra
