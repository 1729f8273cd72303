#pragma once

#include "data/infrastructure/media/mediasoup_stats.h"

namespace vintorra {

// The media engine of a call: one room at a time between this machine and the service's SFU. It
// loads the SFU device, makes the send and receive transports, captures and produces the
// microphone and the camera, consumes remote producers into streams of their own, mutes locally
// and tears everything down at the end of the call. The signalling is the call set-up's: the
// engine calls its connect and produce handlers when the transports ask for them.
//
// The SFU client hands producers and consumers to callbacks, so each expected one has a one-shot
// completion (pending producers by "audio"/"video"/"screen", consumers by id) that the operation
// waits on for at most 10 s.
class MediasoupRtcMediaClient final : public MediasoupStats {
    Q_OBJECT
public:
    static constexpr Millis kProduceTimeout = 10s;
    static constexpr Millis kConsumeTimeout = 10s;

    MediasoupRtcMediaClient(const LoggerInterface &logger, Clock &clock, WebRtcEngine &engine,
                            SfuDeviceFactory &devices, QObject *parent = nullptr);
    ~MediasoupRtcMediaClient() override;

    QCoro::Task<> initialize(QString routerRtpCapabilities) override;
    QJsonObject rtpCapabilities() const override;
    void setMediaConfig(MediaConfig config) override;
    QCoro::Task<> createSendTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect,
                                      TransportProduceHandler onProduce) override;
    QCoro::Task<> createRecvTransport(SfuTransportParameters parameters, TransportConnectHandler onConnect) override;
    QCoro::Task<> produceAudio() override;
    QCoro::Task<> startLocalVideo() override;
    QCoro::Task<> produceVideo(int rotation) override;
    QCoro::Task<MediaStreamPtr> consume(QString consumerId, QString kind, QString peerId, QString producerId,
                                        QString rtpParameters) override;
    QCoro::Task<> toggleAudio(bool enabled) override;
    QCoro::Task<> toggleVideo(bool enabled) override;
    QCoro::Task<> produceScreenShare(std::optional<QString> sourceId) override;
    QCoro::Task<> stopScreenShare() override;
    QStringList closeProducersClosedByService(const QStringList &producerIds) override;
    QCoro::Task<> dispose() override;

    // The key of the pending producer a delivered producer completes: "screen" for a screen share
    // while one is awaited, else its kind.
    QString pendingKeyFor(const QString &kind, const QJsonObject &appData) const;

private:
    static SfuTransportOptions transportOptions(const SfuTransportParameters &parameters);
    SfuTransportEvents transportEvents(const QString &name, TransportConnectHandler onConnect,
                                       TransportProduceHandler onProduce);
    QCoro::Task<SfuProducerPtr> awaitProducer(QString key, QString timeoutText);
    // Once the transport's callback brought it: no longer pending, sending, and watched.
    void startProducer(const QString &key, const QString &label, const SfuProducerPtr &producer,
                       const MediaTrackPtr &track);
    // A track captured for the microphone or the camera joins the local stream there is; a stream
    // that refuses it (its native capture died) gives way to the capture the track came in.
    QCoro::Task<> addToLocalStream(MediaStreamPtr captured, MediaTrackPtr track);
    QCoro::Task<> replaceDeadStream(MediaStreamPtr fresh, QString reason);
    void logVideoTrack(const MediaTrackPtr &track, const QString &prefix);
};

} // namespace vintorra
