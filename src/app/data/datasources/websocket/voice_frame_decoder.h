#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/entities/voice_frames.h"
#include "domain/events/call_events.h"
#include "domain/events/voice_channel_events.h"

namespace vintorra {

// The service's call events ("voice." and "call_chat." frames): rooms, participants, producers,
// missed calls and voice presence for the call state and the voice channels; guests, invites,
// moderation, kicks, the soundboard and the call chat as the application events their features
// hear. A payload may be absent (read as empty). A frame without a field its type requires is
// ignored quietly; a field of the wrong JSON kind, even one that is not passed on, fails the frame
// (the router logs and drops it) before anything is signalled.
class VoiceFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit VoiceFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

Q_SIGNALS:
    // "voice.room_created_notification" (creator required) and "voice.room_active_notification".
    void roomCreated(const vintorra::VoiceRoomCreatedFrame &frame);
    void participantJoined(const vintorra::VoiceParticipantJoinedFrame &frame);
    void participantLeft(const vintorra::VoiceParticipantLeftFrame &frame);
    void roomEnded(const vintorra::VoiceRoomEndedFrame &frame);
    void newProducer(const vintorra::VoiceNewProducerFrame &frame);
    void producerClosed(const QString &producerId);
    // "voice.producer_paused" (true) and "voice.producer_resumed" (false).
    void producerPausedChanged(const QString &producerId, bool paused);
    // The new application data: an object, or a text holding one; anything else reads as {}.
    void producerMetadataUpdated(const QString &producerId, const QJsonObject &appData);
    void callMissed(const vintorra::VoiceCallMissedFrame &frame);
    // "voice.presence_updated": the live voice state of a voice channel.
    void voicePresenceUpdated(const vintorra::VoicePresenceUpdatedEvent &event);

    void soundboardPlayReceived(const vintorra::SoundboardPlayReceivedEvent &event);
    void soundboardRoomBusy(const vintorra::SoundboardRoomBusyEvent &event);
    void soundboardCatalogChanged(const vintorra::SoundboardCatalogChangedEvent &event);
    void soundboardStopReceived(const vintorra::SoundboardStopReceivedEvent &event);
    void inviteClaimed(const vintorra::InviteClaimedEvent &event);
    void guestWaiting(const vintorra::GuestWaitingEvent &event);
    void guestAdmitted(const vintorra::GuestAdmittedEvent &event);
    void guestRejected(const vintorra::GuestRejectedEvent &event);
    void guestLobbyUpdated(const vintorra::GuestLobbyUpdatedEvent &event);
    void callChatNewMessage(const vintorra::CallChatNewMessageEvent &event);
    void callChatMessageDeleted(const vintorra::CallChatMessageDeletedEvent &event);
    void moderationApplied(const vintorra::ModerationAppliedEvent &event);
    void kicked(const vintorra::ParticipantKickedEvent &event);

private:
    void decodeCallState(const QString &type, const QJsonObject &payload);
    void decodeApplicationEvent(const QString &type, const QJsonObject &payload);
};

} // namespace vintorra
