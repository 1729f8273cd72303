#pragma once

// Two clients in one process, each with its own WebSocket client, voice repository and media engine
// on GStreamer, against the devservice on loopback whose voice family drives a real mediasoup SFU
// (scripts/build-sfu, linked into the build folder by the "sfu" test fixture). Media runs in real
// time here, so every wait is bounded and these tests are kept few.
#include "../integration/devservice_test_fixture.h"
#include "families/conversation_store.h"
#include "sfu_driver.h"
#include "tone_share.h"

#include "core/config/api_config.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "data/infrastructure/media/gst/gst_call_media.h"
#include "data/infrastructure/media/gst/gst_sfu_client.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/infrastructure/media/gst/gst_tracks.h"
#include "data/infrastructure/media/gst/gst_webrtc_engine.h"
#include "data/infrastructure/media/mediasoup_rtc_media_client.h"
#include "data/repositories/rtc_repository_impl.h"
#include "domain/services/rtc_media_service.h"

#include <QJsonDocument>

#include <cmath>

namespace vintorra::testing {

struct CallParty {
    QString name;
    QString userId;
    std::unique_ptr<WebSocketClientImpl> ws;
    std::unique_ptr<RtcRepositoryImpl> voice;
    std::unique_ptr<gstmedia::GstWebRtcEngine> engine;
    std::unique_ptr<gstmedia::GstSfuDeviceFactory> devices;
    std::unique_ptr<MediasoupRtcMediaClient> client;
    std::unique_ptr<RtcMediaService> media;
    QString roomId;
    QString sendTransportId;
    QString recvTransportId;
    QList<QJsonObject> frames;  // server events of type voice.*
};

// What a composed client's call engine sends and plays on this machine, which has no microphone,
// camera or sound server: a test tone and picture out, fakesinks in, loopback candidates only.
inline CallMediaOptions composedTestMedia() {
    CallMediaOptions media;
    media.testSources = true;
    media.testToneHz = 440.0;
    media.audioSink = QStringLiteral("fakesink sync=true");
    media.iceLocalAddresses = {QStringLiteral("127.0.0.1")};
    return media;
}

struct CallMediaFixture : DevServiceFixture {
    SystemClock realClock;  // the media engines run in real time
    ApiLogger logger{LogLevel::error};
    ApiLogger quiet{LogLevel::error};

    CallMediaFixture() { gstmedia::ensureGstInitialised(); }

    // A voice channel of the space, made by `ownerId`; its conversation id (empty when refused).
    QString newVoiceChannel(const QString &ownerId, const QString &spaceId, const QString &name, bool isPublic = true) {
        return service.stores()
            .get<devservice::ConversationStore>()
            .create(ownerId, {{"space_id", spaceId}, {"type", "voice"}, {"name", name}, {"is_public", isPublic}})
            .payload.value("conversation_id")
            .toString();
    }

    std::unique_ptr<CallParty> party(const QString &name, double toneHz) {
        auto p = std::make_unique<CallParty>();
        p->name = name;
        p->ws = newClient();
        const QJsonObject reply = payloadOf(authRequest(
            *p->ws, "auth.register",
            {{"username", name}, {"email", name + "@example.org"}, {"password", "password-" + name}, {"device_name", name}}));
        p->userId = reply.value("user_id").toString();
        runTask(p->ws->connect(config.wsUrl, reply.value("access_token").toString()));
        CallParty *raw = p.get();
        QObject::connect(p->ws.get(), &WebSocketClient::messageStream, p->ws.get(), [raw](const QJsonObject &frame) {
            if (frame.value("type").toString().startsWith("voice.")) raw->frames.append(frame);
        });
        p->voice = std::make_unique<RtcRepositoryImpl>(*p->ws, config, logger, &clock);
        gstmedia::GstMediaOptions options;
        options.testSources = true;
        options.testToneHz = toneHz;
        options.audioSink = QStringLiteral("fakesink sync=true");
        options.iceLocalAddresses = {QStringLiteral("127.0.0.1")};
        p->engine = std::make_unique<gstmedia::GstWebRtcEngine>(options);
        p->devices = std::make_unique<gstmedia::GstSfuDeviceFactory>(options);
        p->client = std::make_unique<MediasoupRtcMediaClient>(quiet, realClock, *p->engine, *p->devices);
        p->media = std::make_unique<RtcMediaService>(*p->client);
        return p;
    }

    static SfuTransportParameters transportOf(const QJsonObject &t) {
        return {t.value("id").toString(), t.value("ice_parameters").toString(), t.value("ice_candidates").toString(),
                t.value("dtls_parameters").toString()};
    }

    // The call set-up's part: transports with their signalling handlers, then the listed producers consumed.
    QJsonObject setUp(CallParty &p, const QJsonObject &joinReply) {
        p.roomId = joinReply.value("room_id").toString();
        p.sendTransportId = joinReply.value("send_transport").toObject().value("id").toString();
        p.recvTransportId = joinReply.value("recv_transport").toObject().value("id").toString();
        p.media->setMediaConfig(MediaConfig::fromJson(joinReply.value("media_config").toObject()));
        runTask(p.media->initialize(joinReply.value("rtp_capabilities").toString()));
        RtcRepositoryImpl *voice = p.voice.get();
        const QString room = p.roomId, send = p.sendTransportId, recv = p.recvTransportId;
        TransportConnectHandler connectSend = [voice, room, send](QJsonObject dtls) -> QCoro::Task<> {
            co_await voice->connectTransport(room, send, dtls);
        };
        TransportConnectHandler connectRecv = [voice, room, recv](QJsonObject dtls) -> QCoro::Task<> {
            co_await voice->connectTransport(room, recv, dtls);
        };
        TransportProduceHandler produce = [voice, room, send](QString kind, QJsonObject rtp,
                                                              std::optional<QJsonObject> appData) -> QCoro::Task<QString> {
            co_return co_await voice->produce(room, send, kind, rtp, appData);
        };
        runTask(p.media->createSendTransport(transportOf(joinReply.value("send_transport").toObject()), connectSend, produce));
        runTask(p.media->createRecvTransport(transportOf(joinReply.value("recv_transport").toObject()), connectRecv));
        for (const QJsonValue &producer : joinReply.value("existing_producers").toArray()) consume(p, producer.toObject());
        return joinReply;
    }

    void consume(CallParty &p, const QJsonObject &producer) {
        const QJsonObject reply = runTask(p.voice->consume(p.roomId, p.recvTransportId, producer.value("producer_id").toString(),
                                                           p.media->rtpCapabilities()));
        const QString rtp = QString::fromUtf8(QJsonDocument(reply.value("rtp_parameters").toObject()).toJson(QJsonDocument::Compact));
        runTask(p.media->consume(reply.value("consumer_id").toString(), reply.value("kind").toString(),
                                 producer.value("user_id").toString(), producer.value("producer_id").toString(), rtp),
                20000);
        runTask(p.voice->resumeConsumer(reply.value("consumer_id").toString()));
    }

    static gstmedia::GstRemoteTrack *remoteTrack(CallParty &p, const QString &producerId) {
        const MediaStreamPtr stream = p.media->remoteStreams().value(producerId);
        if (!stream || stream->tracks().isEmpty()) return nullptr;
        return dynamic_cast<gstmedia::GstRemoteTrack *>(stream->tracks().first().get());
    }

    // Spins until the predicate holds; real media needs real time, bounded by `ms`.
    static bool within(int ms, const std::function<bool()> &done) { return spinUntil(done, ms); }
};

} // namespace vintorra::testing
