/*
 * Carries voice news as read-only values: the channels of a space, a room becoming active or
 * ending in a conversation, who is present, and a snapshot of a whole space. Room and presence
 * events are keyed by conversationId, while the channel list and the snapshot are keyed by
 * spaceId. Payloads are fixed at construction, and toString gives a short text form that can leave
 * fields out.
 */
#pragma once

#include "core/events/app_event.h"
#include "domain/entities/conversation.h"
#include "domain/entities/voice_runtime_preview.h"
#include "domain/entities/voice_sync_snapshot.h"

namespace vintorra {

class VoiceChannelsLoadedEvent : public AppEvent {
    VINTORRA_APP_EVENT(VoiceChannelsLoadedEvent)
public:
    VoiceChannelsLoadedEvent(QString spaceId, QList<Conversation> channels)
        : spaceId(std::move(spaceId)), channels(std::move(channels)) {}
    const QString spaceId;
    const QList<Conversation> channels;  // voice-channel conversations

    QString toString() const override { return describe({{"spaceId", spaceId}, {"channels", eventtext::of(channels)}}); }
};

class VoiceRoomActiveEvent : public AppEvent {
    VINTORRA_APP_EVENT(VoiceRoomActiveEvent)
public:
    VoiceRoomActiveEvent(QString conversationId, QString roomId)
        : conversationId(std::move(conversationId)), roomId(std::move(roomId)) {}
    const QString conversationId;
    const QString roomId;

    QString toString() const override { return describe({{"conversationId", conversationId}, {"roomId", roomId}}); }
};

// Unlike VoiceRoomActiveEvent this names no room, so a receiver has to find the ended room through
// the conversation.
class VoiceRoomEndedEvent : public AppEvent {
    VINTORRA_APP_EVENT(VoiceRoomEndedEvent)
public:
    explicit VoiceRoomEndedEvent(QString conversationId) : conversationId(std::move(conversationId)) {}
    const QString conversationId;

    QString toString() const override { return describe({{"conversationId", conversationId}}); }
};

class VoicePresenceUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(VoicePresenceUpdatedEvent)
public:
    // Lets the sender set values by name, which avoids mixing up the three neighbouring counts.
    // What is left unset keeps its default: empty ids, zero counts, an empty preview and the
    // profile "conference".
    struct Fields {
        QString conversationId;
        QString roomId;
        qint64 participants = 0;
        qint64 speakersCount = 0;
        qint64 screenSharesCount = 0;
        QList<VoiceRuntimePreview> preview;
        QString profile = QStringLiteral("conference");
    };
    // The fields are taken by value, so a sender can move them in; strings and the preview list
    // are then moved on and the counts copied. A new entry in Fields also needs a const member and
    // an initializer here, or it is dropped silently.
    explicit VoicePresenceUpdatedEvent(Fields f)
        : conversationId(std::move(f.conversationId)),
          roomId(std::move(f.roomId)),
          participants(f.participants),
          speakersCount(f.speakersCount),
          screenSharesCount(f.screenSharesCount),
          preview(std::move(f.preview)),
          profile(std::move(f.profile)) {}
    const QString conversationId;
    const QString roomId;
    const qint64 participants;
    const qint64 speakersCount;
    const qint64 screenSharesCount;
    const QList<VoiceRuntimePreview> preview;
    const QString profile;

    QString toString() const override {
        // Speakers, screen shares, preview and profile are not in the text, so two updates that
        // differ only in those read the same.
        return describe({{"conversationId", conversationId},
                         {"roomId", roomId},
                         {"participants", eventtext::of(participants)}});
    }
};

class VoiceSyncedEvent : public AppEvent {
    VINTORRA_APP_EVENT(VoiceSyncedEvent)
public:
    VoiceSyncedEvent(QString spaceId, VoiceSyncSnapshot snapshot) : spaceId(std::move(spaceId)), snapshot(std::move(snapshot)) {}
    const QString spaceId;
    const VoiceSyncSnapshot snapshot;

    QString toString() const override {
        // Only the active rooms are taken from the snapshot for the text.
        return describe({{"spaceId", spaceId}, {"activeRooms", eventtext::of(snapshot.activeRooms)}});
    }
};

} // namespace vintorra
