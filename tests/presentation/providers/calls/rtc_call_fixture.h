#pragma once

// The call state holder over the real voice repository and use cases, an in-memory WebSocket
// client answering the voice commands as the service does, the real frame decoder, a media engine
// without media (FakeRtcMediaClient) and a ManualClock.
#include "../../../support/async_helpers.h"
#include "../../../support/event_recorder.h"
#include "../../../support/fake_rtc_media_client.h"
#include "../../../support/fake_websocket_client.h"
#include "../../../support/manual_clock.h"
#include "../../../support/qt_printers.h"

#include "core/config/api_config.h"
#include "core/events/event_bus.h"
#include "core/logging/api_logger.h"
#include "data/datasources/websocket/voice_frame_decoder.h"
#include "data/repositories/rtc_repository_impl.h"
#include "data/services/call_sound_service.h"
#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
#include "domain/services/rtc_media_service.h"
#include "domain/use_cases/rtc/apply_moderation_use_case.h"
#include "domain/use_cases/rtc/connect_rtc_transport_use_case.h"
#include "domain/use_cases/rtc/consume_rtc_media_use_case.h"
#include "domain/use_cases/rtc/create_rtc_room_use_case.h"
#include "domain/use_cases/rtc/get_rtc_room_state_use_case.h"
#include "domain/use_cases/rtc/join_rtc_room_use_case.h"
#include "domain/use_cases/rtc/join_voice_channel_use_case.h"
#include "domain/use_cases/rtc/leave_rtc_room_use_case.h"
#include "domain/use_cases/rtc/list_voice_participants_use_case.h"
#include "domain/use_cases/rtc/produce_rtc_media_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_consumer_use_case.h"
#include "domain/use_cases/rtc/resume_rtc_producer_use_case.h"
#include "domain/use_cases/rtc/toggle_rtc_producer_use_case.h"
#include "platform/method_channel.h"
#include "platform/wake_lock_service.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <gtest/gtest.h>

namespace vintorra::testing {

// A join reply as the service writes it: the room, the router's capabilities as JSON text, both
// transports with their parameters as JSON texts, and the producers already in the room.
inline QJsonObject callJoinReply(const QString &roomId, const QJsonArray &producers = {},
                                 const QString &conversationId = QString()) {
    const auto transport = [](const QString &id) {
        return QJsonObject{{"id", id}, {"ice_parameters", "{}"}, {"ice_candidates", "[]"}, {"dtls_parameters", "{}"}};
    };
    QJsonObject reply{{"room_id", roomId},
                      {"rtp_capabilities", "{\"codecs\":[]}"},
                      {"send_transport", transport("send-" + roomId)},
                      {"recv_transport", transport("recv-" + roomId)},
                      {"existing_producers", producers}};
    if (!conversationId.isEmpty()) reply.insert("conversation_id", conversationId);
    return reply;
}

inline QJsonObject remoteProducer(const QString &id, const QString &userId, const QString &kind = "audio",
                                  const QString &roomId = "room-1") {
    return QJsonObject{{"room_id", roomId}, {"producer_id", id}, {"user_id", userId}, {"kind", kind}, {"paused", false}};
}

struct RtcCallFixture : ::testing::Test {
    ManualClock clock;
    FakeWebSocketClient ws{&clock};
    ApiConfig config;
    ApiLogger logger{LogLevel::error};
    EventBus bus;
    RtcRepositoryImpl repository{ws, config, logger, &clock};
    CreateRtcRoomUseCase createRoom{repository};
    JoinRtcRoomUseCase joinRoom{repository};
    LeaveRtcRoomUseCase leaveRoom{repository};
    GetRtcRoomStateUseCase getRoomState{repository};
    ConnectRtcTransportUseCase connectTransport{repository};
    ProduceRtcMediaUseCase produce{repository};
    ResumeRtcProducerUseCase resumeProducer{repository};
    ToggleRtcProducerUseCase toggleProducer{repository};
    ConsumeRtcMediaUseCase consume{repository};
    ResumeRtcConsumerUseCase resumeConsumer{repository};
    JoinVoiceChannelUseCase joinVoiceChannel{repository};
    ListVoiceParticipantsUseCase listParticipants{repository};
    ApplyModerationUseCase applyModeration{repository};
    CallSoundService sounds{clock};
    // The host program's side of the sound channel: it plays whatever it is asked to.
    MethodChannel soundChannel{CallSoundService::channelName()};
    WakeLockService wakeLock;
    VoiceFrameDecoder frames;
    FakeRtcMediaClient engine;
    RtcMediaService media{engine};
    std::optional<User> me = User{QStringLiteral("me"), QStringLiteral("Me")};
    EventRecorder events{bus};
    std::unique_ptr<RtcProvider> holder;
    // The room the service makes or joins for each "voice.join", by what it was asked.
    QString nextRoom = QStringLiteral("room-1");
    QJsonArray existingProducers;
    int producerCounter = 0;

    RtcCallFixture() {
        soundChannel.setMethodCallHandler([](const MethodCall &) { return MethodResult::success(); });
        ws.setHandler("voice.join", [this](const FakeWebSocketClient::Request &request) {
            const QJsonObject asked = request.payload.value_or(QJsonObject{});
            const QString room = asked.contains("room_id") ? asked.value("room_id").toString() : nextRoom;
            return QJsonObject{{"type", "voice.join.response"},
                               {"payload", callJoinReply(room, existingProducers, asked.value("conversation_id").toString())}};
        });
        ws.replyWith("voice.leave", QJsonObject{{"room_ended", false}});
        ws.replyWith("voice.participants.list", QJsonObject{{"participants", QJsonArray{}}});
        ws.setHandler("voice.produce", [this](const FakeWebSocketClient::Request &) {
            return QJsonObject{{"type", "voice.produce.response"},
                               {"payload", QJsonObject{{"producer_id", QStringLiteral("mine-%1").arg(++producerCounter)}}}};
        });
        ws.setHandler("voice.consume", [](const FakeWebSocketClient::Request &request) {
            const QString producer = request.payload->value("producer_id").toString();
            return QJsonObject{{"type", "voice.consume.response"},
                               {"payload", QJsonObject{{"consumer_id", "consumer-" + producer}, {"rtp_parameters", QJsonObject{}}}}};
        });
        holder = makeHolder();
    }

    std::unique_ptr<RtcProvider> makeHolder() {
        return std::make_unique<RtcProvider>(RtcProvider::Dependencies{
            createRoom, joinRoom, leaveRoom, getRoomState, connectTransport, produce, resumeProducer, consume, resumeConsumer,
            joinVoiceChannel, listParticipants, sounds, wakeLock, frames, bus, media, clock, [this] { return me; },
            &toggleProducer, &applyModeration, &repository});
    }
    // A holder that knows nothing yet, over the same service and engine with their records emptied.
    void startAfresh() {
        holder.reset();
        pumpEvents();
        holder = makeHolder();
        ws.clearRequests();
        engine.steps.clear();
        engine.consumed.clear();
    }

    ~RtcCallFixture() override {
        // Answers whatever is still held, so no coroutine is left suspended.
        for (const char *type : {"voice.join", "voice.leave", "voice.participants.list", "voice.consume", "voice.state.get"})
            ws.release(type);
        engine.openAll();
        pumpEvents();
        // And lets every wait on the clock end (final syncs, pauses), so no flow stays suspended.
        clock.advance(5s);
        pumpEvents();
        holder.reset();
        pumpEvents();
        soundChannel.setMethodCallHandler({});
    }

    RtcCallStatus status() const { return holder->state().status; }
    QStringList roomsLeft() const {
        QStringList rooms;
        for (const auto &request : ws.requestsOf("voice.leave")) rooms << request.payload->value("room_id").toString();
        return rooms;
    }
    void frame(const QString &type, const QJsonObject &payload) {
        frames.decode(type, QJsonObject{{"type", type}, {"payload", payload}});
        pumpEvents();
    }
    // Lets a call's set-up finish its last wait (the final producer sync).
    void settle() {
        pumpEvents();
        clock.advance(RtcProvider::kBeforeFinalProducerSync);
        pumpEvents();
    }
    void voiceChannels(const QStringList &ids) {
        QList<Conversation> channels;
        for (const QString &id : ids) {
            Conversation c;
            c.id = id;
            channels << c;
        }
        bus.emit(VoiceChannelsLoadedEvent(QStringLiteral("space-1"), channels));
        bus.emit(ConversationsLoadedEvent(QStringLiteral("space-1"), {}));
        bus.emit(DirectChatsLoadedEvent(QStringLiteral("space-1"), {}));
        pumpEvents();
    }
};

} // namespace vintorra::testing
