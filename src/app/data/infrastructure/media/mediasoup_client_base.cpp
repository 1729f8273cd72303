/*
 * Holds the steps that the layers of the media client share: asking the engine for captures,
 * finding a track in a stream, and releasing a stream or a whole screen share. User media goes
 * through the timed and traced runner, while a display capture is awaited directly. Releasing
 * tolerates failures: each step logs its own error and the next still runs.
 */
#include "data/infrastructure/media/mediasoup_client_base.h"

#include <QDebug>

namespace vintorra {

MediasoupClientBase::MediasoupClientBase(const LoggerInterface &logger, Clock &clock, WebRtcEngine &engine,
                                         SfuDeviceFactory &devices, QObject *parent)
    : RtcMediaClient(parent),
      m_logger(logger),
      m_clock(clock),
      m_engine(engine),
      m_deviceFactory(devices),
      m_lastStatsTime(clock.now()) {
    // With `this` as context the connection ends with the client. The callback is looked up at
    // each change, so it may be set after construction or left empty.
    connect(&engine, &WebRtcEngine::deviceChange, this, [this] {
        info(QStringLiteral("Device change detected"));
        if (onDeviceChange) onDeviceChange();
    });
}

MediasoupClientBase::~MediasoupClientBase() = default;

void MediasoupClientBase::debugPrint(const QString &line) { qDebug().noquote() << line; }

// Gives the first match in the stream's order, or null for a null stream or a kind it does not
// have.
MediaTrackPtr MediasoupClientBase::firstTrack(const MediaStreamPtr &stream, const QString &kind) {
    if (!stream) return nullptr;
    for (const MediaTrackPtr &track : stream->tracks())
        if (track->kind() == kind) return track;
    return nullptr;
}

QCoro::Task<MediaStreamPtr> MediasoupClientBase::requestUserMedia(QJsonObject constraints, QString label) {
    WebRtcEngine &engine = m_engine;
    // The callable holds its own copy of the constraints and the engine by reference, not the
    // client.
    auto capture = [&engine, constraints]() { return engine.getUserMedia(constraints); };
    co_return co_await runMediaOperation<MediaStreamPtr>(label, capture, kUserMediaTimeout);
}

QCoro::Task<MediaStreamPtr> MediasoupClientBase::requestDisplayMedia(QJsonObject constraints) {
    co_return co_await m_engine.getDisplayMedia(constraints);
}

QCoro::Task<> MediasoupClientBase::disposeMediaStream(MediaStreamPtr stream) {
    if (!stream) co_return;
    // Held in a local: GCC 12 loses a range-for's temporary across a co_await in the loop.
    const QList<MediaTrackPtr> tracks = stream->tracks();
    for (const MediaTrackPtr &track : tracks) {
        try {
            // Caught per track, so one that fails to stop does not keep the others running or the
            // stream from being disposed.
            co_await track->stop();
        } catch (...) {
            error(QStringLiteral("Error stopping screen share track: ") + currentErrorText(std::current_exception()));
        }
    }
    try {
        co_await stream->dispose();
    } catch (...) {
        error(QStringLiteral("Error disposing screen share stream: ") + currentErrorText(std::current_exception()));
    }
}

QCoro::Task<> MediasoupClientBase::cleanupScreenShare(bool notifyEnded, ScreenShareEndReason reason) {
    // Both members are emptied before anything is awaited. A second call during the wait finds
    // nothing and returns, and screenShareProducerId() is empty at once.
    SfuProducerPtr producer = std::exchange(m_screenShareProducer, nullptr);
    MediaStreamPtr stream = std::exchange(m_screenShareStream, nullptr);
    if (!producer && !stream) co_return;
    info(QStringLiteral("Cleaning up screen share (notifyEnded=%1, reason=%2)")
             .arg(notifyEnded ? QStringLiteral("true") : QStringLiteral("false"), screenShareEndReasonName(reason)));
    if (producer) {
        try {
            // The producer is closed before the capture that feeds it is stopped; if closing
            // throws, the capture is still released.
            producer->close();
        } catch (...) {
            error(QStringLiteral("Error closing screen share producer: ") + currentErrorText(std::current_exception()));
        }
    }
    if (stream) co_await disposeMediaStream(stream);
}

} // namespace vintorra
