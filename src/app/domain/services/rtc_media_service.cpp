/*
 * Forwards call media operations to the engine and keeps beside it the consumed streams by
 * producer id and one renderer for the local preview. An operation that changes what is shown
 * awaits the engine and then emits `changed`. The service can be deleted while one of its
 * coroutines is suspended, so after an await the code tests a QPointer to itself before it reads a
 * member; in conditions such as `!self || m_disposed` that order must stay. Both reset and dispose
 * go through releaseAll, but dispose alone sets the flag that ends the service's use.
 */
#include "domain/services/rtc_media_service.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/task.h"

#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace vintorra {

namespace {

class MediaServiceStateError : public std::runtime_error {
public:
    explicit MediaServiceStateError(const char *text) : std::runtime_error(text) {}
};

// Takes the stream by value, so the coroutine's own frame keeps it alive after the hash entry is
// gone. Nobody awaits the result, so a failure is logged here.
QCoro::Task<> disposeDetached(MediaStreamPtr stream) {
    try {
        co_await stream->dispose();
    } catch (...) {
        qDebug().noquote() << "Error disposing remote stream:" << currentErrorText(std::current_exception());
    }
}

QCoro::Task<bool> initRenderer(VideoRenderer *renderer) {
    co_await renderer->initialize();
    co_return true;
}

} // namespace

// The engine has a single field for each callback, so a second service on the same client would
// take them over from the first. The QPointer makes a late call harmless once this object is gone.
RtcMediaService::RtcMediaService(RtcMediaClient &client, QObject *parent) : QObject(parent), m_client(client) {
    QPointer<RtcMediaService> self(this);
    client.onQualityChanged = [self] {
        if (self && !self->m_disposed) self->notify();
    };
    client.onTransportFailed = [self] {
        if (self && !self->m_disposed && self->onTransportFailure) self->onTransportFailure();
    };
}

// Writes to the client, which must therefore outlive the service.
RtcMediaService::~RtcMediaService() {
    m_client.onQualityChanged = nullptr;
    m_client.onTransportFailed = nullptr;
}

void RtcMediaService::notify() { Q_EMIT changed(); }

void RtcMediaService::setMediaConfig(MediaConfig config) {
    if (!m_disposed) m_client.setMediaConfig(std::move(config));
}

QCoro::Task<> RtcMediaService::initialize(QString routerRtpCapabilities) {
    if (m_disposed) co_return;
    co_await m_client.initialize(routerRtpCapabilities);
}

QCoro::Task<> RtcMediaService::createSendTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect,
                                                   TransportProduceHandler onProduce) {
    co_await m_client.createSendTransport(std::move(parameters), std::move(onConnect), std::move(onProduce));
}

QCoro::Task<> RtcMediaService::createRecvTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect) {
    co_await m_client.createRecvTransport(std::move(parameters), std::move(onConnect));
}

QCoro::Task<> RtcMediaService::produceAudio() {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await m_client.produceAudio();
    if (self && !m_disposed) notify();
}

QCoro::Task<> RtcMediaService::startLocalVideo() {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    // The renderer comes first, so that the preview exists before the capture starts. Its failure
    // ends the call without starting the camera.
    VideoRenderer *renderer = co_await ensureLocalVideoRenderer();
    if (!self || m_disposed) co_return;
    co_await m_client.startLocalVideo();
    if (!self || m_disposed) co_return;
    // A reset during the capture start may have released or replaced the renderer. The pointer is
    // used only if it is still the current one.
    if (m_localRenderer.get() == renderer && renderer) renderer->setSource(m_client.localStream());
    notify();
}

QCoro::Task<> RtcMediaService::produceVideo(int rotation) {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await m_client.produceVideo(rotation);
    if (self && !m_disposed) notify();
}

QCoro::Task<> RtcMediaService::consume(QString consumerId, QString kind, QString peerId, QString producerId,
                                       QString rtpParameters) {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    qDebug().noquote() << "RtcMediaService: Starting consume for producerId:" << producerId;
    const MediaStreamPtr stream = co_await m_client.consume(consumerId, kind, peerId, producerId, rtpParameters);
    if (!self || m_disposed || !stream) co_return;
    // Keyed by producer id: consuming the same producer again replaces the earlier stream. A null
    // stream never gets this far, so the entries are non-null.
    m_remoteStreams.insert(producerId, stream);
    qDebug().noquote() << QStringLiteral("RtcMediaService: Consumer stream added to _remoteStreams (count: %1)")
                              .arg(m_remoteStreams.size());
    notify();
}

// Takes the entry out first, then starts the track stops and the stream's disposal without
// awaiting them, so `changed` may go out while they still run. An unknown id stops nothing but
// still notifies.
void RtcMediaService::removeRemoteStream(const QString &producerId) {
    if (m_disposed) return;
    if (const MediaStreamPtr stream = m_remoteStreams.take(producerId)) {
        for (const MediaTrackPtr &track : stream->tracks()) {
            // Guarded track by track, so a stop that throws on being started does not keep the
            // remaining tracks from being stopped.
            try {
                spawn(track->stop(), "remote track stop");
            } catch (...) {
                qDebug().noquote() << "Error stopping remote track:" << currentErrorText(std::current_exception());
            }
        }
        spawn(disposeDetached(stream), "remote stream dispose");
    }
    notify();
}

QCoro::Task<> RtcMediaService::toggleAudio(bool enabled) {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await m_client.toggleAudio(enabled);
    if (self && !m_disposed) notify();
}

QCoro::Task<> RtcMediaService::toggleVideo(bool enabled) {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await m_client.toggleVideo(enabled);
    if (self && !m_disposed) notify();
}

QCoro::Task<> RtcMediaService::produceScreenShare(std::optional<QString> sourceId) {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await m_client.produceScreenShare(std::move(sourceId));
    if (self && !m_disposed) notify();
}

QCoro::Task<> RtcMediaService::stopScreenShare() {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await m_client.stopScreenShare();
    if (self && !m_disposed) notify();
}

QStringList RtcMediaService::closeProducersClosedByService(const QStringList &producerIds) {
    if (m_disposed) return {};
    const QStringList closed = m_client.closeProducersClosedByService(producerIds);
    if (!closed.isEmpty()) notify();
    return closed;
}

QCoro::Task<> RtcMediaService::setAudioInputDevice(QString deviceId, bool muted) {
    co_await m_client.setAudioInputDevice(deviceId, muted);
}

QCoro::Task<> RtcMediaService::setAudioOutputDevice(QString deviceId) { co_await m_client.setAudioOutputDevice(deviceId); }

QCoro::Task<QList<MediaDeviceInfo>> RtcMediaService::getAudioInputDevices() { co_return co_await m_client.getAudioInputDevices(); }

QCoro::Task<QList<MediaDeviceInfo>> RtcMediaService::getAudioOutputDevices() {
    co_return co_await m_client.getAudioOutputDevices();
}

QCoro::Task<QList<MediaDeviceInfo>> RtcMediaService::getVideoInputDevices() { co_return co_await m_client.getVideoInputDevices(); }

QCoro::Task<> RtcMediaService::ensureAudioPermission() { co_await m_client.ensureAudioPermission(); }

QCoro::Task<> RtcMediaService::switchCamera() { co_await m_client.switchCamera(); }

QCoro::Task<> RtcMediaService::toggleSpeaker(bool on) { co_await m_client.toggleSpeaker(on); }

// The first caller creates and initializes the renderer; callers that overlap it find
// m_localRenderer set and wait on m_rendererInit. Once that is reset, later callers get the
// renderer at once.
QCoro::Task<VideoRenderer *> RtcMediaService::ensureLocalVideoRenderer() {
    if (m_disposed) throw MediaServiceStateError("RtcMediaService is disposed");
    QPointer<RtcMediaService> self(this);
    if (m_localRenderer) {
        VideoRenderer *existing = m_localRenderer.get();
        if (m_rendererInit) {
            // Copied because the member is reset when the initialization settles, while this
            // coroutine is still waiting. A failed initialization is rethrown from the wait.
            const Completer<bool> pending = *m_rendererInit;
            co_await pending.wait();
        }
        co_return existing;
    }
    // This local share keeps the renderer alive through the initialization, even if releaseAll
    // moves the member away meanwhile. The member is set before the first await, which is what
    // stops an overlapping call from creating a second renderer.
    const std::shared_ptr<VideoRenderer> owned(m_client.createVideoRenderer().release());
    m_localRenderer = owned;
    VideoRenderer *renderer = owned.get();
    const Completer<bool> init;
    m_rendererInit = init;
    std::exception_ptr failure;
    try {
        co_await initRenderer(renderer);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is held back until this check, since settling it touches m_rendererInit. The
    // null result means the service is gone.
    if (!self) co_return static_cast<VideoRenderer *>(nullptr);
    if (failure) {
        Completer<bool> settle = init;
        settle.fail(failure);
        m_rendererInit.reset();
        std::rethrow_exception(failure);
    }
    if (m_disposed) {
        if (m_localRenderer == owned) m_localRenderer.reset();
        // The renderer is passed as a parameter, not captured: parameters live in the coroutine's
        // frame, whereas the lambda object dies at the end of this statement.
        spawn([](std::shared_ptr<VideoRenderer> dropped) -> QCoro::Task<> { co_await dropped->dispose(); }(owned),
              "renderer dispose");
        Completer<bool> settle = init;
        settle.failWith(MediaServiceStateError("RtcMediaService disposed during renderer init"));
        m_rendererInit.reset();
        throw MediaServiceStateError("RtcMediaService disposed during renderer init");
    }
    // Covers a camera already running before the renderer was ready. With an audio-only local
    // stream the source stays unset until startLocalVideo sets it.
    if (const MediaStreamPtr local = m_client.localStream(); local && !local->videoTracks().isEmpty())
        renderer->setSource(local);
    // Emitted before the completer settles, so listeners hear of the renderer ahead of the waiting
    // callers.
    notify();
    Completer<bool> settle = init;
    settle.complete(true);
    m_rendererInit.reset();
    co_return renderer;
}

// Releases the engine first, then the streams and the preview. An engine failure passes to the
// caller, while a renderer failure is only logged under the given prefix.
QCoro::Task<> RtcMediaService::releaseAll(QString rendererErrorPrefix) {
    QPointer<RtcMediaService> self(this);
    co_await m_client.dispose();
    if (!self) co_return;
    m_remoteStreams.clear();
    // Moving the member out leaves it null, so localRenderer() stops offering the renderer before
    // its disposal suspends, and a new ensureLocalVideoRenderer call makes a fresh one.
    if (std::shared_ptr<VideoRenderer> renderer = std::move(m_localRenderer)) {
        try {
            renderer->setSource(nullptr);
            co_await renderer->dispose();
        } catch (...) {
            qDebug().noquote() << rendererErrorPrefix + currentErrorText(std::current_exception());
        }
    }
}

// Leaves m_disposed false, so the service can be initialized again for the next call.
QCoro::Task<> RtcMediaService::reset() {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await releaseAll(QStringLiteral("RtcMediaService.reset: error disposing local renderer: "));
    if (self) notify();
}

QCoro::Task<> RtcMediaService::dispose() {
    if (m_disposed) co_return;
    QPointer<RtcMediaService> self(this);
    co_await releaseAll(QStringLiteral("RtcMediaService.dispose: error disposing local renderer: "));
    if (!self) co_return;
    m_disposed = true;
}

} // namespace vintorra
