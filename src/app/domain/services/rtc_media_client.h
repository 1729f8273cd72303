#pragma once

#include "domain/entities/media_config.h"
#include "domain/entities/media_quality_level.h"
#include "domain/services/media/media_stream.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The parameters of one SFU transport as the join reply gives them: the id, and the ICE
// parameters, ICE candidates and DTLS parameters each as a JSON text.
struct SfuTransportParameters {
    QString id;
    QString iceParameters;
    QString iceCandidates;
    QString dtlsParameters;
};

// Signalling the engine asks of the call set-up: hand the client's DTLS parameters to the service
// ("voice.transport.connect"), and announce a producer ("voice.produce"), answering its id.
using TransportConnectHandler = std::function<QCoro::Task<>(QJsonObject dtlsParameters)>;
using TransportProduceHandler =
    std::function<QCoro::Task<QString>(QString kind, QJsonObject rtpParameters, std::optional<QJsonObject> appData)>;

// The call's media engine: one room at a time between this machine and the service's SFU.
// Calling order within a room: setMediaConfig, initialize, the two transports, produceAudio,
// startLocalVideo/produceVideo, consume per remote producer; toggles at any time; dispose at the end.
// Everything runs on the UI thread; failures are exceptions with the engine's own texts.
class RtcMediaClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RtcMediaClient() override = default;

    virtual QCoro::Task<> initialize(QString routerRtpCapabilities) = 0;
    // The device's receive capabilities (sent with "voice.consume"); empty without a device.
    virtual QJsonObject rtpCapabilities() const = 0;
    virtual void setMediaConfig(MediaConfig config) = 0;
    virtual QCoro::Task<> createSendTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect,
                                              TransportProduceHandler onProduce) = 0;
    virtual QCoro::Task<> createRecvTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect) = 0;
    virtual QCoro::Task<> produceAudio() = 0;
    virtual QCoro::Task<> startLocalVideo() = 0;
    virtual QCoro::Task<> produceVideo(int rotation) = 0;
    virtual QCoro::Task<MediaStreamPtr> consume(QString consumerId, QString kind, QString peerId, QString producerId,
                                                QString rtpParameters) = 0;
    virtual QCoro::Task<> toggleAudio(bool enabled) = 0;
    virtual QCoro::Task<> toggleVideo(bool enabled) = 0;
    // Captures the screen or window of that id (none: the system's own choice) and produces it as
    // a second video beside the camera; completes when the producer runs locally. Refused with
    // "Send transport not created", "SCREEN_SHARE_ALREADY_ACTIVE" or "SCREEN_SHARE_IN_PROGRESS".
    virtual QCoro::Task<> produceScreenShare(std::optional<QString> sourceId) = 0;
    // Closes the screen producer locally and releases the capture; nothing without a share.
    virtual QCoro::Task<> stopScreenShare() = 0;
    // Closes local producers the service has closed (a moderator's action): they are gone locally
    // too, so the next produceAudio/produceVideo makes a new one. Answers the kinds closed.
    virtual QStringList closeProducersClosedByService(const QStringList &producerIds) = 0;
    virtual QCoro::Task<> dispose() = 0;

    // Devices.
    virtual QCoro::Task<QList<MediaDeviceInfo>> getAudioInputDevices() = 0;
    virtual QCoro::Task<QList<MediaDeviceInfo>> getAudioOutputDevices() = 0;
    virtual QCoro::Task<QList<MediaDeviceInfo>> getVideoInputDevices() = 0;
    virtual QCoro::Task<> ensureAudioPermission() = 0;
    virtual QCoro::Task<> setAudioInputDevice(QString deviceId, bool muted) = 0;
    virtual QCoro::Task<> setAudioOutputDevice(QString deviceId) = 0;
    virtual QCoro::Task<> switchCamera() = 0;
    virtual QCoro::Task<> toggleSpeaker(bool on) = 0;

    // Levels.
    virtual void startAudioLevelMonitoring() = 0;
    virtual void stopAudioLevelMonitoring() = 0;
    virtual void startSpeakingDetection() = 0;
    virtual void stopSpeakingDetection() = 0;

    // What the engine holds.
    virtual MediaStreamPtr localStream() const = 0;
    virtual MediaStreamPtr screenShareStream() const = 0;
    virtual std::optional<QString> audioProducerId() const = 0;
    virtual std::optional<QString> videoProducerId() const = 0;
    virtual std::optional<QString> screenShareProducerId() const = 0;
    virtual MediaQualityLevel currentQualityLevel() const = 0;
    virtual QHash<QString, MediaQualityLevel> remoteQualityLevels() const = 0;
    virtual std::unique_ptr<VideoRenderer> createVideoRenderer() = 0;

    // Set by the media service / the call state holder.
    std::function<void()> onQualityChanged;
    std::function<void()> onTransportFailed;
    std::function<void()> onDeviceChange;

Q_SIGNALS:
    // The local microphone's level, 0..1, every 50 ms while monitored.
    void audioLevel(double level);
    // Per poll (200 ms while detecting): "local" and the user ids of remote speakers, 0..1.
    void speakingLevels(const QHash<QString, double> &levels);
};

} // namespace vintorra
