#pragma once

#include "domain/services/rtc_media_client.h"

#include <QHash>
#include <QObject>
// After the Qt headers: moc cannot read the C++ library headers this pulls in when they come first.
#include "core/utils/completer.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The one door to the call's media for the rest of the client. Adds to the engine the remote
// streams by producer id that the participant views show, the local camera preview's renderer,
// and a disposed state after which it ignores every media change. Operations that change what is
// shown notify (`changed`) afterwards, unless the service was disposed meanwhile. Engine failures
// pass through unchanged.
class RtcMediaService : public QObject {
    Q_OBJECT
public:
    explicit RtcMediaService(RtcMediaClient &client, QObject *parent = nullptr);
    ~RtcMediaService() override;

    RtcMediaClient &client() const { return m_client; }
    bool isDisposed() const { return m_disposed; }

    MediaStreamPtr localStream() const { return m_client.localStream(); }
    MediaStreamPtr screenShareStream() const { return m_client.screenShareStream(); }
    const QHash<QString, MediaStreamPtr> &remoteStreams() const { return m_remoteStreams; }
    VideoRenderer *localRenderer() const { return m_localRenderer.get(); }
    // A renderer for a view of its own (the remote pictures); the view releases it.
    std::unique_ptr<VideoRenderer> createVideoRenderer() const { return m_client.createVideoRenderer(); }
    std::optional<QString> audioProducerId() const { return m_client.audioProducerId(); }
    std::optional<QString> videoProducerId() const { return m_client.videoProducerId(); }
    std::optional<QString> screenShareProducerId() const { return m_client.screenShareProducerId(); }
    QJsonObject rtpCapabilities() const { return m_client.rtpCapabilities(); }
    MediaQualityLevel currentQualityLevel() const { return m_client.currentQualityLevel(); }
    QHash<QString, MediaQualityLevel> remoteQualityLevels() const { return m_client.remoteQualityLevels(); }

    void setMediaConfig(MediaConfig config);
    QCoro::Task<> initialize(QString routerRtpCapabilities);
    QCoro::Task<> createSendTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect,
                                      TransportProduceHandler onProduce);
    QCoro::Task<> createRecvTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect);
    QCoro::Task<> produceAudio();
    QCoro::Task<> startLocalVideo();
    QCoro::Task<> produceVideo(int rotation);
    QCoro::Task<> consume(QString consumerId, QString kind, QString peerId, QString producerId, QString rtpParameters);
    void removeRemoteStream(const QString &producerId);
    QCoro::Task<> toggleAudio(bool enabled);
    QCoro::Task<> toggleVideo(bool enabled);
    QCoro::Task<> produceScreenShare(std::optional<QString> sourceId);
    QCoro::Task<> stopScreenShare();
    // The service closed some of this client's producers (a moderator): they are closed here too,
    // so unmuting produces anew. Answers the kinds closed.
    QStringList closeProducersClosedByService(const QStringList &producerIds);
    QCoro::Task<> setAudioInputDevice(QString deviceId, bool muted);
    QCoro::Task<> setAudioOutputDevice(QString deviceId);
    QCoro::Task<QList<MediaDeviceInfo>> getAudioInputDevices();
    QCoro::Task<QList<MediaDeviceInfo>> getAudioOutputDevices();
    QCoro::Task<QList<MediaDeviceInfo>> getVideoInputDevices();
    QCoro::Task<> ensureAudioPermission();
    QCoro::Task<> switchCamera();
    QCoro::Task<> toggleSpeaker(bool on);
    void startAudioLevelMonitoring() { m_client.startAudioLevelMonitoring(); }
    void stopAudioLevelMonitoring() { m_client.stopAudioLevelMonitoring(); }
    void startSpeakingDetection() { m_client.startSpeakingDetection(); }
    void stopSpeakingDetection() { m_client.stopSpeakingDetection(); }

    // One renderer, shared by overlapping callers; fails with "RtcMediaService is disposed" after
    // dispose, and with "RtcMediaService disposed during renderer init" when disposed meanwhile.
    QCoro::Task<VideoRenderer *> ensureLocalVideoRenderer();
    // Between calls and before a rejoin: the engine back to idle, remote streams and the preview gone.
    QCoro::Task<> reset();
    QCoro::Task<> dispose();

    // Set by the call state holder: a media transport failed.
    std::function<void()> onTransportFailure;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> releaseAll(QString rendererErrorPrefix);
    void notify();

    RtcMediaClient &m_client;
    QHash<QString, MediaStreamPtr> m_remoteStreams;
    std::shared_ptr<VideoRenderer> m_localRenderer;
    std::optional<Completer<bool>> m_rendererInit;
    bool m_disposed = false;
};

} // namespace vintorra
