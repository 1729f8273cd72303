#pragma once

// A member's whole call client for the media tests: the fixture's media party (its own WebSocket
// client and GStreamer engine against the devservice and the real SFU) with the real voice use cases,
// frame decoder and call state holder over it. The holder's waits run on the fixture's ManualClock.
#include "call_media_fixture.h"

#include "data/datasources/websocket/voice_frame_decoder.h"
#include "data/infrastructure/media/gst/gst_support.h"
#include "data/services/call_sound_service.h"
#include "domain/events/call_events.h"
#include "domain/events/connection_events.h"
#include "domain/events/conversation_events.h"
#include "domain/events/voice_channel_events.h"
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
#include "families/conversation_store.h"
#include "platform/method_channel.h"
#include "platform/wake_lock_service.h"
#include "presentation/providers/calls/rtc_provider.h"

#include <gtest/gtest.h>

namespace vintorra::testing {

// One member's client: the media party of the fixture plus the call state holder over it.
struct CallingMember {
    std::unique_ptr<CallParty> party;
    EventBus bus;
    std::unique_ptr<CreateRtcRoomUseCase> createRoom;
    std::unique_ptr<JoinRtcRoomUseCase> joinRoom;
    std::unique_ptr<LeaveRtcRoomUseCase> leaveRoom;
    std::unique_ptr<GetRtcRoomStateUseCase> getRoomState;
    std::unique_ptr<ConnectRtcTransportUseCase> connectTransport;
    std::unique_ptr<ProduceRtcMediaUseCase> produce;
    std::unique_ptr<ResumeRtcProducerUseCase> resumeProducer;
    std::unique_ptr<ConsumeRtcMediaUseCase> consume;
    std::unique_ptr<ResumeRtcConsumerUseCase> resumeConsumer;
    std::unique_ptr<JoinVoiceChannelUseCase> joinVoiceChannel;
    std::unique_ptr<ListVoiceParticipantsUseCase> listParticipants;
    std::unique_ptr<CallSoundService> sounds;
    WakeLockService wakeLock;
    VoiceFrameDecoder frames;
    std::unique_ptr<RtcProvider> holder;

    QHash<QString, double> shares;  // by producer: the best share of the tone heard from it

    RtcCallStatus status() const { return holder->state().status; }
    // The share of the tone at `hz` in the sound heard from the other members now, 0 before any.
    double heard(double hz) {
        double best = 0.0;
        for (const RtcProducer &producer : holder->remoteProducers()) {
            if (producer.kind != QLatin1StringView("audio")) continue;
            gstmedia::GstRemoteTrack *track = CallMediaFixture::remoteTrack(*party, producer.producerId);
            if (!track) continue;
            const QString id = producer.producerId;
            if (!shares.contains(id)) {
                shares.insert(id, 0.0);
                QObject::connect(track, &gstmedia::GstTrackBase::samplesArrived, track, [this, id, hz](const QByteArray &pcm) {
                    shares[id] = std::max(shares.value(id), toneShare(pcm, hz));
                });
            }
            best = std::max(best, shares.value(id));
        }
        return best;
    }
};

inline std::unique_ptr<CallingMember> newCallingMember(CallMediaFixture &f, const QString &name, double tone) {
    auto m = std::make_unique<CallingMember>();
    m->party = f.party(name, tone);
    RtcRepositoryImpl &voice = *m->party->voice;
    m->createRoom = std::make_unique<CreateRtcRoomUseCase>(voice);
    m->joinRoom = std::make_unique<JoinRtcRoomUseCase>(voice);
    m->leaveRoom = std::make_unique<LeaveRtcRoomUseCase>(voice);
    m->getRoomState = std::make_unique<GetRtcRoomStateUseCase>(voice);
    m->connectTransport = std::make_unique<ConnectRtcTransportUseCase>(voice);
    m->produce = std::make_unique<ProduceRtcMediaUseCase>(voice);
    m->resumeProducer = std::make_unique<ResumeRtcProducerUseCase>(voice);
    m->consume = std::make_unique<ConsumeRtcMediaUseCase>(voice);
    m->resumeConsumer = std::make_unique<ResumeRtcConsumerUseCase>(voice);
    m->joinVoiceChannel = std::make_unique<JoinVoiceChannelUseCase>(voice);
    m->listParticipants = std::make_unique<ListVoiceParticipantsUseCase>(voice);
    m->sounds = std::make_unique<CallSoundService>(f.clock);
    VoiceFrameDecoder *frames = &m->frames;
    QObject::connect(m->party->ws.get(), &WebSocketClient::messageStream, frames, [frames](const QJsonObject &frame) {
        const QString type = frame.value("type").toString();
        if (type.startsWith("voice.")) frames->decode(type, frame);
    });
    // The moderation and guest frames reach the member's own bus, as the calls module republishes them.
    EventBus *bus = &m->bus;
    QObject::connect(frames, &VoiceFrameDecoder::moderationApplied, frames,
                     [bus](const ModerationAppliedEvent &event) { bus->emit(event); });
    QObject::connect(frames, &VoiceFrameDecoder::kicked, frames, [bus](const ParticipantKickedEvent &event) { bus->emit(event); });
    QObject::connect(frames, &VoiceFrameDecoder::guestAdmitted, frames, [bus](const GuestAdmittedEvent &event) { bus->emit(event); });
    const User user{m->party->userId, name};
    m->holder = std::make_unique<RtcProvider>(RtcProvider::Dependencies{
        *m->createRoom, *m->joinRoom, *m->leaveRoom, *m->getRoomState, *m->connectTransport, *m->produce,
        *m->resumeProducer, *m->consume, *m->resumeConsumer, *m->joinVoiceChannel, *m->listParticipants, *m->sounds,
        m->wakeLock, m->frames, m->bus, *m->party->media, f.clock, [user] { return std::optional<User>(user); }});
    // The conversation lists have loaded: a direct room of somebody else rings at once.
    m->bus.emit(VoiceChannelsLoadedEvent(QStringLiteral("space"), {}));
    m->bus.emit(ConversationsLoadedEvent(QStringLiteral("space"), {}));
    m->bus.emit(DirectChatsLoadedEvent(QStringLiteral("space"), {}));
    pumpEvents();
    return m;
}

struct CallingMemberFixture : CallMediaFixture {
    std::unique_ptr<CallingMember> member(const QString &name, double tone) { return newCallingMember(*this, name, tone); }
};

} // namespace vintorra::testing
