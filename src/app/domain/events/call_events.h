/*
 * Event records for calls: opening the call screen, devices, screen sharing, waiting guests, call
 * chat, moderation and the soundboard. Data goes one way: the publisher's arguments are moved into
 * const public members, and listeners read them from there. toString() gives a summary that in
 * several classes leaves fields out, so code must read the members and not the text. Events
 * without data only tell that something happened; a listener has to get the details elsewhere.
 */
#pragma once

#include "core/events/app_event.h"
#include "domain/entities/soundboard_catalog_change_type.h"

#include <QJsonObject>

#include <chrono>

namespace vintorra {

class OpenCallScreenEvent : public AppEvent {
    VINTORRA_APP_EVENT(OpenCallScreenEvent)
public:
    OpenCallScreenEvent(QString roomId, QString conversationId)
        : roomId(std::move(roomId)), conversationId(std::move(conversationId)) {}
    const QString roomId;
    const QString conversationId;

    QString toString() const override { return describe({{"roomId", roomId}, {"conversationId", conversationId}}); }
};

// The camera was switched (published without a device id).
class VideoInputDeviceChangedEvent : public AppEvent {
    VINTORRA_APP_EVENT(VideoInputDeviceChangedEvent)
public:
    // With no argument deviceId is unset, which tells that the camera changed but not to which
    // one.
    explicit VideoInputDeviceChangedEvent(std::optional<QString> deviceId = std::nullopt) : deviceId(std::move(deviceId)) {}
    const std::optional<QString> deviceId;

    QString toString() const override { return describe({{"deviceId", eventtext::of(deviceId)}}); }
};

class VideoRotationDetectedEvent : public AppEvent {
    VINTORRA_APP_EVENT(VideoRotationDetectedEvent)
public:
    // The rotation goes with the one stream named by streamId and is stored as given, with no
    // rounding or wrapping into one full turn.
    VideoRotationDetectedEvent(qint64 rotation, QString streamId) : rotation(rotation), streamId(std::move(streamId)) {}
    const qint64 rotation;  // degrees
    const QString streamId;

    QString toString() const override { return describe({{"rotation", eventtext::of(rotation)}, {"streamId", streamId}}); }
};

class ScreenShareStartedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ScreenShareStartedEvent)
public:
    // Stores the name as given: the fallback for an unknown sharer has to be put in by the
    // publisher, since an empty name is not replaced here.
    explicit ScreenShareStartedEvent(QString displayName) : displayName(std::move(displayName)) {}
    const QString displayName;  // the sharer; "Участник" when unknown

    QString toString() const override { return describe({{"displayName", displayName}}); }
};

class ScreenShareStoppedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ScreenShareStoppedEvent)
public:
    explicit ScreenShareStoppedEvent(QString displayName) : displayName(std::move(displayName)) {}
    const QString displayName;

    QString toString() const override { return describe({{"displayName", displayName}}); }
};

// A guest claimed one of the user's call invites. The invite token stays out of the text form.
class InviteClaimedEvent : public AppEvent {
    VINTORRA_APP_EVENT(InviteClaimedEvent)
public:
    // A publisher that passes only the token gets a count of 0 and the status "used"; the 0 then
    // means that no count was given, not that the invite is unused.
    explicit InviteClaimedEvent(QString inviteToken, qint64 usesCount = 0, QString status = QStringLiteral("used"))
        : inviteToken(std::move(inviteToken)), usesCount(usesCount), status(std::move(status)) {}
    const QString inviteToken;
    const qint64 usesCount;
    const QString status;

    QString toString() const override {
        // A non-empty token is shown as three asterisks whatever its length, and an empty one
        // stays empty, so the text still tells whether a token was there.
        return describe({{"inviteToken", inviteToken.isEmpty() ? QString() : QStringLiteral("***")},
                         {"usesCount", eventtext::of(usesCount)},
                         {"status", status}});
    }
};

class GuestWaitingEvent : public AppEvent {
    VINTORRA_APP_EVENT(GuestWaitingEvent)
public:
    GuestWaitingEvent(QString roomId, QString guestId, QString displayName,
                      std::optional<QString> inviteLabel = std::nullopt)
        : roomId(std::move(roomId)),
          guestId(std::move(guestId)),
          displayName(std::move(displayName)),
          inviteLabel(std::move(inviteLabel)) {}
    const QString roomId;
    const QString guestId;
    const QString displayName;
    const std::optional<QString> inviteLabel;

    QString toString() const override {
        return describe({{"roomId", roomId}, {"guestId", guestId}, {"displayName", displayName}});
    }
};

class GuestAdmittedEvent : public AppEvent {
    VINTORRA_APP_EVENT(GuestAdmittedEvent)
public:
    explicit GuestAdmittedEvent(QString roomId) : roomId(std::move(roomId)) {}
    const QString roomId;

    QString toString() const override { return describe({{"roomId", roomId}}); }
};

// Unlike GuestAdmittedEvent this has no room id, so a listener cannot tell from the event which
// room it was.
class GuestRejectedEvent : public AppEvent {
    VINTORRA_APP_EVENT(GuestRejectedEvent)
};

class GuestLobbyUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(GuestLobbyUpdatedEvent)
public:
    // Names the room but carries no guests, so a listener that shows the lobby has to get the list
    // itself.
    explicit GuestLobbyUpdatedEvent(QString roomId) : roomId(std::move(roomId)) {}
    const QString roomId;

    QString toString() const override { return describe({{"roomId", roomId}}); }
};

class CallChatNewMessageEvent : public AppEvent {
    VINTORRA_APP_EVENT(CallChatNewMessageEvent)
};

class CallChatMessageDeletedEvent : public AppEvent {
    VINTORRA_APP_EVENT(CallChatMessageDeletedEvent)
};

class ModerationAppliedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ModerationAppliedEvent)
public:
    // Four strings in a row: a swap still compiles, so keep to the order room, target, moderator,
    // action. closedProducerIds is empty when the caller gives none.
    ModerationAppliedEvent(QString roomId, QString targetUserId, QString moderatorUsername, QString action,
                           QStringList closedProducerIds = {})
        : roomId(std::move(roomId)),
          targetUserId(std::move(targetUserId)),
          moderatorUsername(std::move(moderatorUsername)),
          action(std::move(action)),
          closedProducerIds(std::move(closedProducerIds)) {}
    const QString roomId;
    const QString targetUserId;
    const QString moderatorUsername;
    const QString action;  // wire name: "mute_audio", "mute_video", "mute_screen", "kick"
    const QStringList closedProducerIds;

    QString toString() const override {
        return describe({{"roomId", roomId}, {"targetUserId", targetUserId}, {"action", action}});
    }
};

// The signed-in user was removed from a room.
class ParticipantKickedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ParticipantKickedEvent)
public:
    // reason and moderatorUsername have the same type, and a single extra string is taken as the
    // reason. To give only the moderator, pass std::nullopt for the reason.
    explicit ParticipantKickedEvent(QString roomId, std::optional<QString> reason = std::nullopt,
                                    std::optional<QString> moderatorUsername = std::nullopt)
        : roomId(std::move(roomId)), reason(std::move(reason)), moderatorUsername(std::move(moderatorUsername)) {}
    const QString roomId;
    const std::optional<QString> reason;
    const std::optional<QString> moderatorUsername;

    QString toString() const override {
        using eventtext::of;
        return describe({{"roomId", roomId}, {"reason", of(reason)}, {"moderatorUsername", of(moderatorUsername)}});
    }
};

class SoundboardPlayReceivedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SoundboardPlayReceivedEvent)
public:
    // Named fields in place of twelve positional arguments, several of the same type, so a
    // publisher can set them by name. What it leaves unset keeps the default: type "bundled",
    // length 0 ms, offset 0.0 dB and unset optionals.
    struct Fields {
        QString roomId;
        std::optional<QString> spaceId;
        QString soundId;
        QString triggeredByUserId;
        QString soundType = QStringLiteral("bundled");
        QString name;
        QString emoji;
        qint64 durationMs = 0;
        std::optional<QString> audioAssetKey;
        std::optional<QString> audioUrl;
        std::optional<QString> checksum;
        double volumeOffsetDb = 0.0;
    };
    // Takes the bundle by value and moves its parts out, so a temporary's strings are not copied.
    // A new field has to be added in three places: Fields, this list and the const members. A
    // string missing from this list still compiles and stays empty, while a const number without a
    // value does not compile.
    explicit SoundboardPlayReceivedEvent(Fields f)
        : roomId(std::move(f.roomId)),
          spaceId(std::move(f.spaceId)),
          soundId(std::move(f.soundId)),
          triggeredByUserId(std::move(f.triggeredByUserId)),
          soundType(std::move(f.soundType)),
          name(std::move(f.name)),
          emoji(std::move(f.emoji)),
          durationMs(f.durationMs),
          audioAssetKey(std::move(f.audioAssetKey)),
          audioUrl(std::move(f.audioUrl)),
          checksum(std::move(f.checksum)),
          volumeOffsetDb(f.volumeOffsetDb) {}
    const QString roomId;
    const std::optional<QString> spaceId;
    const QString soundId;
    const QString triggeredByUserId;
    const QString soundType;
    const QString name;
    const QString emoji;
    const qint64 durationMs;
    const std::optional<QString> audioAssetKey;
    const std::optional<QString> audioUrl;
    const std::optional<QString> checksum;
    const double volumeOffsetDb;

    QString toString() const override {
        return describe({{"roomId", roomId}, {"soundId", soundId}, {"triggeredByUserId", triggeredByUserId}});
    }
};

class SoundboardRoomBusyEvent : public AppEvent {
    VINTORRA_APP_EVENT(SoundboardRoomBusyEvent)
public:
    // The default of 0 ms also stands for a wait that was not given, so a listener cannot tell the
    // two apart. The milliseconds type lets a caller pass std::chrono::seconds{2}, stored as 2000.
    explicit SoundboardRoomBusyEvent(QString roomId, std::chrono::milliseconds retryAfter = std::chrono::milliseconds{0})
        : roomId(std::move(roomId)), retryAfter(retryAfter) {}
    const QString roomId;
    const std::chrono::milliseconds retryAfter;

    QString toString() const override { return describe({{"roomId", roomId}, {"retryAfter", eventtext::of(retryAfter)}}); }
};

class SoundboardCatalogChangedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SoundboardCatalogChangedEvent)
public:
    // changeType tells which of the two optionals to read, but the constructor does not check that
    // they match. A deletion passes std::nullopt for sound so that its id lands in soundId.
    SoundboardCatalogChangedEvent(SoundboardCatalogChangeType changeType, QString spaceId,
                                  std::optional<QJsonObject> sound = std::nullopt,
                                  std::optional<QString> soundId = std::nullopt)
        : changeType(changeType), spaceId(std::move(spaceId)), sound(std::move(sound)), soundId(std::move(soundId)) {}
    const SoundboardCatalogChangeType changeType;
    const QString spaceId;
    const std::optional<QJsonObject> sound;  // added and updated
    const std::optional<QString> soundId;    // deleted

    QString toString() const override {
        return describe({{"changeType", soundboardCatalogChangeTypeName(changeType)},
                         {"spaceId", spaceId},
                         {"soundId", eventtext::of(soundId)}});
    }
};

class SoundboardStopReceivedEvent : public AppEvent {
    VINTORRA_APP_EVENT(SoundboardStopReceivedEvent)
public:
    explicit SoundboardStopReceivedEvent(QString roomId) : roomId(std::move(roomId)) {}
    const QString roomId;

    QString toString() const override { return describe({{"roomId", roomId}}); }
};

} // namespace vintorra
