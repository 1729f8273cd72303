#pragma once

#include "domain/entities/rtc_producer.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What the service's room, participant and producer events say, as the voice frame decoder reads
// them for the call state. The guest, moderation, soundboard and call-chat events are application
// events (domain/events/call_events.h); the voice presence of a channel is VoicePresenceUpdatedEvent.
namespace vintorra {

// "voice.room_created_notification" and "voice.room_active_notification": a room runs in a
// conversation (a direct room opened by somebody else rings).
struct VoiceRoomCreatedFrame {
    QString roomId;
    QString conversationId;
    QString createdBy;  // empty when an "active" notification names nobody
    std::optional<QString> createdByUsername;
    bool isDirect = false;
};

// "voice.joined".
struct VoiceParticipantJoinedFrame {
    QString roomId;
    QString userId;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatarUrl;
    bool isGuest = false;
};

// "voice.left".
struct VoiceParticipantLeftFrame {
    QString roomId;
    QString userId;
    std::optional<QString> username;
};

// "voice.room_ended_notification".
struct VoiceRoomEndedFrame {
    QString roomId;
    std::optional<QString> endedByUsername;
};

// "voice.new_producer": the producer as RtcProducer reads it, the room it was announced for, and
// the payload as it came (the call state logs it).
struct VoiceNewProducerFrame {
    QString roomId;
    RtcProducer producer;
    QJsonObject payload;
};

// "voice.call_missed_notification".
struct VoiceCallMissedFrame {
    QString roomId;
    QString conversationId;
    QString callerId;
};

} // namespace vintorra
