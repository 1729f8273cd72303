#pragma once

#include "core/exceptions/api_exception.h"
#include "core/logging/logger_interface.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/with_timeout.h"
#include "data/infrastructure/media/sfu_client.h"
#include "data/infrastructure/media/webrtc_engine.h"
#include "domain/entities/screen_share_end_reason.h"
#include "domain/services/rtc_media_client.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>

#include <stdexcept>
#include <vector>

namespace vintorra {

// A failure of the media engine itself ("Send transport not created", "Audio produce timeout", …).
class MediaEngineError : public std::runtime_error {
public:
    explicit MediaEngineError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The state every part of the media engine shares, and the runner through which calls into the
// WebRTC engine are traced and bounded in time. The parts are layered on top of it, in this order:
// devices, quality, statistics, then the SFU client itself (MediasoupRtcMediaClient). All state
// lives here; the parts add operations only.
class MediasoupClientBase : public RtcMediaClient {
    Q_OBJECT
public:
    static constexpr Millis kDefaultOperationTimeout = 5s;
    static constexpr Millis kUserMediaTimeout = 8s;

    MediasoupClientBase(const LoggerInterface &logger, Clock &clock, WebRtcEngine &engine, SfuDeviceFactory &devices,
                        QObject *parent = nullptr);
    ~MediasoupClientBase() override;

    // Runs one call into the WebRTC engine with a ".start", ".done"/".failed" trace and a time-out.
    // On time-out it fails with a TimeoutException "<label> timed out after <n>s"; the operation is
    // not cancelled and whatever it yields later is dropped. Errors are never swallowed.
    // Pass the operation as a named local: a callable built inside a co_await expression can be
    // destroyed twice by GCC 12.
    template <typename T, typename Op>
    QCoro::Task<T> runMediaOperation(QString label, Op operation, Millis timeout = kDefaultOperationTimeout);
    // get-user-media through the runner with 8 s.
    QCoro::Task<MediaStreamPtr> requestUserMedia(QJsonObject constraints, QString label);
    // get-display-media, directly: a user's choice of a screen is never timed out.
    QCoro::Task<MediaStreamPtr> requestDisplayMedia(QJsonObject constraints);

    // Stops each track of a stream, then disposes it; logs failures, never fails.
    QCoro::Task<> disposeMediaStream(MediaStreamPtr stream);
    // Closes the screen producer and releases the screen capture (nothing to do without one).
    QCoro::Task<> cleanupScreenShare(bool notifyEnded, ScreenShareEndReason reason = ScreenShareEndReason::userStopped);

    MediaStreamPtr localStream() const override { return m_localStream; }
    MediaStreamPtr screenShareStream() const override { return m_screenShareStream; }
    std::optional<QString> audioProducerId() const override { return idOf(m_audioProducer); }
    std::optional<QString> videoProducerId() const override { return idOf(m_videoProducer); }
    std::optional<QString> screenShareProducerId() const override { return idOf(m_screenShareProducer); }
    MediaQualityLevel currentQualityLevel() const override { return m_currentQualityLevel; }
    QHash<QString, MediaQualityLevel> remoteQualityLevels() const override { return m_remoteQualityLevels; }
    std::unique_ptr<VideoRenderer> createVideoRenderer() override { return m_engine.createVideoRenderer(); }

    // For tests and diagnostics.
    const std::shared_ptr<SfuDevice> &sfuDevice() const { return m_device; }
    const SfuTransportPtr &sendTransport() const { return m_sendTransport; }
    const SfuTransportPtr &recvTransport() const { return m_recvTransport; }
    int pendingProducerCount() const { return int(m_pendingProducers.size()); }
    int pendingConsumerCount() const { return int(m_pendingConsumers.size()); }
    int statsTimerCount() const { return int(m_statsTimers.size()); }
    int consumerCount() const { return int(m_consumers.size()); }

protected:
    static std::optional<QString> idOf(const SfuProducerPtr &producer) {
        return producer ? std::optional<QString>(producer->id()) : std::nullopt;
    }
    void info(const QString &line) const { m_logger.logInfo(line); }
    void error(const QString &line) const { m_logger.logErrorMessage(line); }
    static void debugPrint(const QString &line);
    qint64 nowUs() const { return m_clock.now().toMSecsSinceEpoch() * 1000; }
    qint64 monotonicUs() const { return m_clock.monotonicMs() * 1000; }
    static MediaTrackPtr firstTrack(const MediaStreamPtr &stream, const QString &kind);

    const LoggerInterface &m_logger;
    Clock &m_clock;
    WebRtcEngine &m_engine;
    SfuDeviceFactory &m_deviceFactory;

    std::shared_ptr<SfuDevice> m_device;
    SfuTransportPtr m_sendTransport;
    SfuTransportPtr m_recvTransport;
    MediaStreamPtr m_localStream;
    SfuProducerPtr m_audioProducer;
    SfuProducerPtr m_videoProducer;
    SfuProducerPtr m_screenShareProducer;
    MediaStreamPtr m_screenShareStream;
    bool m_isScreenShareInProgress = false;
    QHash<QString, SfuConsumerPtr> m_consumers;
    QHash<QString, Completer<SfuProducerPtr>> m_pendingProducers;
    QHash<QString, Completer<SfuConsumerPtr>> m_pendingConsumers;
    std::vector<DeferredTimer> m_statsTimers;
    MediaConfig m_mediaConfig = MediaConfig::defaults();
    MediaQualityLevel m_currentQualityLevel = MediaQualityLevel::medium;
    qint64 m_lastBytesSent = 0;
    QDateTime m_lastStatsTime;
    int m_degradeCount = 0;
    int m_upgradeCount = 0;
    QHash<QString, MediaQualityLevel> m_remoteQualityLevels;
    QHash<QString, qint64> m_remoteLastBytes;
    QHash<QString, QDateTime> m_remoteLastSampleTime;
    DeferredTimer m_audioLevelTimer;
    DeferredTimer m_speakingTimer;
    bool m_isSwitchingAudioInput = false;
};

template <typename T, typename Op>
QCoro::Task<T> MediasoupClientBase::runMediaOperation(QString label, Op operation, Millis timeout) {
    const qint64 started = m_clock.monotonicMs();
    info(QStringLiteral("[WIN_MEDIA_TRACE] %1.start os=%2").arg(label, m_engine.osName()));
    auto elapsed = [this, started] { return m_clock.monotonicMs() - started; };
    try {
        if constexpr (std::is_void_v<T>) {
            QCoro::Task<bool> flagged = [](QCoro::Task<> task) -> QCoro::Task<bool> {
                co_await std::move(task);
                co_return true;
            }(operation());
            const std::optional<bool> done = co_await withTimeout(m_clock, timeout, std::move(flagged));
            if (!done)
                throw TimeoutException(QStringLiteral("%1 timed out after %2s").arg(label).arg(wholeSeconds(timeout)), timeout);
            info(QStringLiteral("[WIN_MEDIA_TRACE] %1.done dtMs=%2").arg(label).arg(elapsed()));
            co_return;
        } else {
            QCoro::Task<T> started = operation();
            std::optional<T> result = co_await withTimeout(m_clock, timeout, std::move(started));
            if (!result)
                throw TimeoutException(QStringLiteral("%1 timed out after %2s").arg(label).arg(wholeSeconds(timeout)), timeout);
            info(QStringLiteral("[WIN_MEDIA_TRACE] %1.done dtMs=%2").arg(label).arg(elapsed()));
            co_return std::move(*result);
        }
    } catch (...) {
        error(QStringLiteral("[WIN_MEDIA_TRACE] %1.failed dtMs=%2 error=%3")
                  .arg(label)
                  .arg(elapsed())
                  .arg(currentErrorText(std::current_exception())));
        throw;
    }
}

} // namespace vintorra
