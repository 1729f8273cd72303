#pragma once

#include "domain/services/media/media_stream.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// One statistics report of a producer or consumer: its type ("outbound-rtp", "inbound-rtp",
// "media-source", "track", …) and its values under their WebRTC standard names.
struct SfuStatsReport {
    QString type;
    QVariantMap values;
};

// A local producer on a send transport.
class SfuProducer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SfuProducer() override = default;

    virtual QString id() const = 0;
    virtual QString kind() const = 0;
    virtual MediaTrackPtr track() const = 0;
    virtual QJsonObject appData() const = 0;
    virtual bool paused() const = 0;
    virtual bool closed() const = 0;
    // Local only: a paused producer sends nothing; the service is told by the caller.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void close() = 0;
    virtual QCoro::Task<> replaceTrack(MediaTrackPtr track) = 0;
    virtual QCoro::Task<QList<SfuStatsReport>> getStats() = 0;
};

// A local consumer of a remote producer on a receive transport.
class SfuConsumer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SfuConsumer() override = default;

    virtual QString id() const = 0;
    virtual QString producerId() const = 0;
    virtual QString peerId() const = 0;
    virtual QString kind() const = 0;
    virtual MediaTrackPtr track() const = 0;
    virtual bool paused() const = 0;
    virtual bool closed() const = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void close() = 0;
    virtual QCoro::Task<QList<SfuStatsReport>> getStats() = 0;
};

using SfuProducerPtr = std::shared_ptr<SfuProducer>;
using SfuConsumerPtr = std::shared_ptr<SfuConsumer>;

// What a producer asks of the send transport.
struct SfuProduceRequest {
    QString source;  // "mic", "webcam", "screen"
    MediaStreamPtr stream;
    MediaTrackPtr track;
    QJsonObject codecOptions;  // opusStereo, opusMaxAverageBitrate, …
    std::optional<QJsonObject> appData;
};

// What a consumer asks of the receive transport (the service created it already).
struct SfuConsumeRequest {
    QString id;
    QString producerId;
    QString peerId;
    QString kind;  // "audio" or "video"
    QJsonObject rtpParameters;
};

// The events of a transport, answered through the callbacks they carry.
struct SfuTransportEvents {
    std::function<void(QJsonObject dtlsParameters, std::function<void()> done, std::function<void(QString)> failed)> connect;
    std::function<void(QString kind, QJsonObject rtpParameters, QJsonObject appData, std::function<void(QString id)> done,
                       std::function<void(QString)> failed)>
        produce;
    std::function<void(QString state)> connectionStateChange;
    std::function<void(QString state)> iceGatheringStateChange;
};

// A send or receive transport. Producers and consumers are not the result of produce/consume: the
// transport hands each one, once it exists, to the callback given at its creation. A request that
// cannot be carried out is reported by the `failed` callback of its produce event, or not at all
// (the caller's wait runs out).
class SfuTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SfuTransport() override = default;

    virtual QString id() const = 0;
    virtual QString connectionState() const = 0;
    virtual void produce(SfuProduceRequest request) = 0;
    virtual void consume(SfuConsumeRequest request) = 0;
    virtual void close() = 0;
};

using SfuTransportPtr = std::shared_ptr<SfuTransport>;

// The transport map the device takes: {"id", "iceParameters", "iceCandidates", "dtlsParameters"}.
struct SfuTransportOptions {
    QString id;
    QJsonObject iceParameters;
    QJsonArray iceCandidates;
    QJsonObject dtlsParameters;
};

// The SFU device: loaded with the router's capabilities, it makes transports.
class SfuDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SfuDevice() override = default;

    virtual QCoro::Task<> load(QJsonObject routerRtpCapabilities) = 0;
    virtual bool loaded() const = 0;
    // The receive capabilities; fails with "not loaded" before a load.
    virtual QJsonObject rtpCapabilities() const = 0;
    virtual SfuTransportPtr createSendTransport(SfuTransportOptions options, SfuTransportEvents events,
                                               std::function<void(SfuProducerPtr)> producerCallback) = 0;
    virtual SfuTransportPtr createRecvTransport(SfuTransportOptions options, SfuTransportEvents events,
                                               std::function<void(SfuConsumerPtr)> consumerCallback) = 0;
};

// Makes a fresh device per room.
class SfuDeviceFactory {
public:
    virtual ~SfuDeviceFactory() = default;
    virtual std::shared_ptr<SfuDevice> createDevice() = 0;
};

} // namespace vintorra
