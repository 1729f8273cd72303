#pragma once

#include "data/infrastructure/media/gst/gst_media_session.h"
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/sfu_client.h"
#include "data/infrastructure/media/sfu_protocol/remote_sdp.h"

#include <QHash>

#include <deque>
#include <functional>
#include <memory>

#include <gst/gst.h>

namespace vintorra::gstmedia {

// The RTP caps this client sends and receives: Opus (payload 111) and VP8 (payload 96, with NACK,
// PLI and FIR). They make both the probe offer the capabilities come from and the producers' caps.
QString audioRtpCaps();
QString videoRtpCaps();

class GstSfuTransportBase;

// The SFU device on webrtcbin: loads the router's capabilities against what a probe offer of
// webrtcbin supports, and makes the transports.
class GstSfuDevice final : public SfuDevice {
    Q_OBJECT
public:
    explicit GstSfuDevice(GstMediaOptions options);
    ~GstSfuDevice() override;

    QCoro::Task<> load(QJsonObject routerRtpCapabilities) override;
    bool loaded() const override { return m_loaded; }
    QJsonObject rtpCapabilities() const override;
    SfuTransportPtr createSendTransport(SfuTransportOptions options, SfuTransportEvents events,
                                       std::function<void(SfuProducerPtr)> producerCallback) override;
    SfuTransportPtr createRecvTransport(SfuTransportOptions options, SfuTransportEvents events,
                                       std::function<void(SfuConsumerPtr)> consumerCallback) override;

    // The probe offer the native capabilities were read from (for the protocol checks).
    const QString &probeOffer() const { return m_probeOffer; }

private:
    GstMediaOptions m_options;
    bool m_loaded = false;
    QJsonObject m_routerCapabilities;
    QJsonObject m_recvCapabilities;
    QString m_probeOffer;
};

class GstSfuDeviceFactory final : public SfuDeviceFactory {
public:
    explicit GstSfuDeviceFactory(GstMediaOptions options) : m_options(std::move(options)) {}
    std::shared_ptr<SfuDevice> createDevice() override { return std::make_shared<GstSfuDevice>(m_options); }

private:
    GstMediaOptions m_options;
};

// What the send and receive transports share: a webrtcbin in the call's pipeline, the SFU's side
// as a RemoteSdp, the one-time DTLS hand-over ("connect"), and operations run one at a time.
class GstSfuTransportBase : public SfuTransport, public std::enable_shared_from_this<GstSfuTransportBase> {
    Q_OBJECT
public:
    GstSfuTransportBase(const GstMediaOptions &options, SfuTransportOptions transport, SfuTransportEvents events,
                        QJsonObject routerCapabilities, QString name);
    ~GstSfuTransportBase() override;

    QString id() const override { return m_id; }
    QString connectionState() const override { return m_connectionState; }
    void close() override;
    bool isClosed() const { return m_closed; }
    GstElement *webrtcbin() const { return m_webrtc; }
    // webrtcbin's statistics, as reports under WebRTC names.
    QCoro::Task<QList<SfuStatsReport>> statsFor(qint64 ssrc, bool outbound);
    const std::shared_ptr<GstMediaSession> &session() const { return m_session; }

protected:
    void enqueue(std::function<QCoro::Task<>()> operation);
    QCoro::Task<> setupTransport(const sdp::Session &localSdp, QString localRole);
    QJsonObject m_connectedWith;  // the DTLS parameters handed over
    QCoro::Task<QString> createOffer();
    QCoro::Task<QString> createAnswer();
    QCoro::Task<> setDescription(const char *signal, const char *type, QString sdpText);
    // Before webrtcbin leaves the pipeline: what hangs below its source pads goes first, so no
    // streaming thread of webrtcbin stays blocked downstream while its pads are deactivated.
    virtual void onClosing() {}
    virtual void onClosed() {}

    std::shared_ptr<GstMediaSession> m_session;
    GstMediaOptions m_options;
    QString m_id;
    SfuTransportEvents m_events;
    QJsonObject m_routerCapabilities;
    GstElement *m_webrtc = nullptr;
    sfu::RemoteSdp m_remoteSdp;
    bool m_transportReady = false;
    bool m_closed = false;
    QString m_connectionState = QStringLiteral("new");
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    QCoro::Task<> drain();
    // A webrtcbin action answered through a promise; closing ends the wait at once (see close()).
    QCoro::Task<GstStructure *> ask(std::function<void(GstPromise *)> start);
    std::deque<std::function<QCoro::Task<>()>> m_queue;
    struct Unanswered;  // the waits on webrtcbin's answers still open
    std::shared_ptr<Unanswered> m_unanswered;
    bool m_draining = false;
    QList<gulong> m_handlers;
};

// What a transport computed for one negotiation step, kept so the protocol can be checked against
// the SFU's own client library on the very same inputs.
struct SfuNegotiationRecord {
    QString kind;
    QString localSdp;           // send: webrtcbin's offer
    QJsonObject codecOptions;   // send
    QJsonObject rtpParameters;  // send: what "voice.produce" carried; receive: the consumer's
    QString remoteSdp;          // send: the answer given to webrtcbin; receive: the offer
    QJsonObject dtlsParameters; // what "connect" carried, on the first step
    QString streamId;           // receive
    QString trackId;            // receive
};

class GstSendTransport final : public GstSfuTransportBase {
    Q_OBJECT
public:
    GstSendTransport(const GstMediaOptions &options, SfuTransportOptions transport, SfuTransportEvents events,
                     QJsonObject routerCapabilities, std::function<void(SfuProducerPtr)> producerCallback);
    // Closes here: the base's destructor can no longer reach this class's part of closing.
    ~GstSendTransport() override { close(); }
    void produce(SfuProduceRequest request) override;
    void consume(SfuConsumeRequest) override {}
    const QList<SfuNegotiationRecord> &records() const { return m_records; }

private:
    QList<SfuNegotiationRecord> m_records;
    QCoro::Task<> runProduce(SfuProduceRequest request);
    void onClosed() override;
    std::function<void(SfuProducerPtr)> m_producerCallback;
    QList<std::weak_ptr<SfuProducer>> m_producers;
};

class GstRecvTransport final : public GstSfuTransportBase {
    Q_OBJECT
public:
    GstRecvTransport(const GstMediaOptions &options, SfuTransportOptions transport, SfuTransportEvents events,
                     QJsonObject routerCapabilities, std::function<void(SfuConsumerPtr)> consumerCallback);
    ~GstRecvTransport() override { close(); }
    void produce(SfuProduceRequest) override {}
    void consume(SfuConsumeRequest request) override;
    // Called on the UI thread for each pad webrtcbin opens; answers whether a consumer took it.
    bool linkPad(GstPad *pad);
    const QList<SfuNegotiationRecord> &records() const { return m_records; }

private:
    QList<SfuNegotiationRecord> m_records;
    QCoro::Task<> runConsume(SfuConsumeRequest request);
    void onClosing() override;
    std::function<void(SfuConsumerPtr)> m_consumerCallback;
    QHash<QString, std::shared_ptr<GstRemoteTrack>> m_tracksByMid;
    QList<GstElement *> m_discards;  // sinks of media nobody consumes
    int m_consumedCount = 0;
    // Pads webrtcbin opened whose streaming thread waits for the UI thread to link them.
    struct HeldPads;
    std::shared_ptr<HeldPads> m_heldPads;
};

} // namespace vintorra::gstmedia
