/*
 * Turns call frames into typed signals. decode reads the payload and routes it by type to
 * decodeCallState or decodeApplicationEvent, where one branch reads the fields and emits at most
 * one signal. Reading comes before emitting throughout, so an exception from a JSON helper leaves
 * listeners untouched. No state is kept between frames, so each one is judged on its own content.
 */
#include "data/datasources/websocket/voice_frame_decoder.h"

#include "core/utils/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace vintorra {

namespace {

// These constants serve both the type list in the constructor and the comparisons in the two
// decode methods. A new type needs an entry in the list and a branch in the method that decode
// routes it to.
const QString kRoomCreated = QStringLiteral("voice.room_created_notification");
const QString kRoomActive = QStringLiteral("voice.room_active_notification");
const QString kJoined = QStringLiteral("voice.joined");
const QString kLeft = QStringLiteral("voice.left");
const QString kRoomEnded = QStringLiteral("voice.room_ended_notification");
const QString kNewProducer = QStringLiteral("voice.new_producer");
const QString kProducerClosed = QStringLiteral("voice.producer_closed");
const QString kProducerPaused = QStringLiteral("voice.producer_paused");
const QString kProducerResumed = QStringLiteral("voice.producer_resumed");
const QString kProducerMetadata = QStringLiteral("voice.producer_metadata_updated");
const QString kPresence = QStringLiteral("voice.presence_updated");
const QString kCallMissed = QStringLiteral("voice.call_missed_notification");

const QString kSoundboardPlay = QStringLiteral("voice.soundboard.play");
const QString kSoundboardBusy = QStringLiteral("voice.soundboard.room_busy");
const QString kSoundAdded = QStringLiteral("voice.soundboard.sound_added");
const QString kSoundUpdated = QStringLiteral("voice.soundboard.sound_updated");
const QString kSoundDeleted = QStringLiteral("voice.soundboard.sound_deleted");
const QString kSoundboardStop = QStringLiteral("voice.soundboard.stop");
const QString kInviteClaimed = QStringLiteral("voice.invite.claimed");
const QString kGuestWaiting = QStringLiteral("voice.guest.waiting_notification");
const QString kGuestAdmitted = QStringLiteral("voice.guest.admitted_notification");
const QString kGuestRejected = QStringLiteral("voice.guest.rejected_notification");
const QString kGuestLobby = QStringLiteral("voice.guest.lobby_updated_notification");
const QString kChatNew = QStringLiteral("call_chat.new_message");
const QString kChatDeleted = QStringLiteral("call_chat.message_deleted");
const QString kModeration = QStringLiteral("voice.moderation_applied");
const QString kKicked = QStringLiteral("voice.kicked");

// Used where a branch must know whether the field is there, or where the event itself carries an
// optional; textOr serves fields whose absence does not matter.
std::optional<QString> voiceText(const QJsonObject &payload, const char *key) { return json::optString(payload, QLatin1StringView(key)); }

QString textOr(const QJsonObject &payload, const char *key) { return json::stringOr(payload, QLatin1StringView(key)); }

// Fields a frame carries without passing them on still have to be of their kind.
void checkTexts(const QJsonObject &payload, std::initializer_list<const char *> keys) {
    // The result is dropped because the call is made only for the kind check that comes with
    // reading.
    for (const char *key : keys) voiceText(payload, key);
}

// "app_data" of a metadata update: an object, or a text holding one; other values give {}.
QJsonObject appDataOf(const QJsonValue &value) {
    if (value.isObject()) return value.toObject();
    if (value.isString()) {
        // A text holding {"a":1} gives that object. A text holding [1] parses but is an array, and
        // a text that is not JSON gives a null document, so both end in the empty object below.
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        if (document.isObject()) return document.object();
    }
    return {};
}

} // namespace

VoiceFrameDecoder::VoiceFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("voice"),
                   {kRoomCreated, kRoomActive, kJoined, kLeft, kRoomEnded, kNewProducer, kProducerClosed, kProducerPaused,
                    kProducerResumed, kProducerMetadata, kPresence, kCallMissed, kSoundboardPlay, kSoundboardBusy, kSoundAdded,
                    kSoundUpdated, kSoundDeleted, kSoundboardStop, kInviteClaimed, kGuestWaiting, kGuestAdmitted,
                    kGuestRejected, kGuestLobby, kChatNew, kChatDeleted, kModeration, kKicked},
                   parent) {}

void VoiceFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    // With an empty payload, branches that require an id stay silent, while those built on
    // defaults, such as the presence one, still signal.
    const QJsonObject payload = json::objectOr(frame, QLatin1StringView("payload"));
    // The three prefixes catch whole families, such as "voice.guest.waiting_notification"; the
    // invite, moderation and kick types share no such prefix and are named one by one. An
    // application type that matches none of these would go to decodeCallState, which has no branch
    // for it and would drop it without a word.
    if (type.startsWith(QLatin1StringView("voice.soundboard.")) || type.startsWith(QLatin1StringView("voice.guest.")) ||
        type.startsWith(QLatin1StringView("call_chat.")) || type == kInviteClaimed || type == kModeration || type == kKicked)
        decodeApplicationEvent(type, payload);
    else
        decodeCallState(type, payload);
}

void VoiceFrameDecoder::decodeCallState(const QString &type, const QJsonObject &p) {
    if (type == kRoomCreated || type == kRoomActive) {
        const auto roomId = voiceText(p, "room_id");
        const auto conversationId = voiceText(p, "conversation_id");
        const auto createdBy = voiceText(p, "created_by");
        VoiceRoomCreatedFrame created{roomId.value_or(QString()), conversationId.value_or(QString()),
                                      createdBy.value_or(QString()), voiceText(p, "created_by_username"),
                                      json::boolOr(p, QLatin1StringView("is_direct"))};
        // Only the "created" notice must name its creator.
        if (roomId && conversationId && (createdBy || type == kRoomActive)) Q_EMIT roomCreated(created);
    } else if (type == kJoined) {
        const auto roomId = voiceText(p, "room_id");
        const auto userId = voiceText(p, "user_id");
        // All fields are read here, ahead of the test for the two ids, so a badly typed name fails
        // the frame whether or not the ids are present.
        const VoiceParticipantJoinedFrame joined{roomId.value_or(QString()), userId.value_or(QString()), voiceText(p, "username"),
                                                 voiceText(p, "first_name"), voiceText(p, "last_name"), voiceText(p, "avatar_url"),
                                                 json::boolOr(p, QLatin1StringView("is_guest"))};
        if (roomId && userId) Q_EMIT participantJoined(joined);
    } else if (type == kLeft) {
        const auto roomId = voiceText(p, "room_id");
        const auto userId = voiceText(p, "user_id");
        // Read before the test because it is optional in the signal yet must still be of the right
        // kind.
        const auto username = voiceText(p, "username");
        if (roomId && userId) Q_EMIT participantLeft({*roomId, *userId, username});
    } else if (type == kRoomEnded) {
        const auto roomId = voiceText(p, "room_id");
        const auto endedBy = voiceText(p, "ended_by_username");
        if (roomId) Q_EMIT roomEnded({*roomId, endedBy});
    } else if (type == kNewProducer) {
        // No id is tested in this branch: a missing room_id falls back to the default of textOr.
        // The whole payload travels along beside the parsed producer.
        const VoiceNewProducerFrame announced{textOr(p, "room_id"), RtcProducer::fromJson(p), p};
        Q_EMIT newProducer(announced);
    } else if (type == kProducerClosed || type == kProducerPaused || type == kProducerResumed) {
        const auto producerId = voiceText(p, "producer_id");
        if (!producerId) return;
        // The paused flag comes from the frame type and not from a payload field, so a resumed
        // frame gives false.
        if (type == kProducerClosed) Q_EMIT producerClosed(*producerId);
        else Q_EMIT producerPausedChanged(*producerId, type == kProducerPaused);
    } else if (type == kProducerMetadata) {
        const auto producerId = voiceText(p, "producer_id");
        const QJsonValue appData = p.value(QLatin1StringView("app_data"));
        // A missing or null app_data means there is no update to report. A present but unusable
        // value, such as the number 5, is still signalled, as an empty object.
        if (producerId && !appData.isNull() && !appData.isUndefined()) Q_EMIT producerMetadataUpdated(*producerId, appDataOf(appData));
    } else if (type == kPresence) {
        // The event is filled from defaults where fields are missing and goes out even without a
        // conversation or room id, so listeners cannot count on either being set.
        VoicePresenceUpdatedEvent::Fields f;
        f.conversationId = textOr(p, "conversation_id");
        f.roomId = textOr(p, "room_id");
        f.participants = json::intOr(p, QLatin1StringView("participants_count"));
        f.speakersCount = json::intOr(p, QLatin1StringView("speakers_count"));
        f.screenSharesCount = json::intOr(p, QLatin1StringView("screen_shares_count"));
        for (const QJsonValue &entry : json::arrayOr(p, QLatin1StringView("preview"))) {
            // One bad entry fails the whole frame: for a preview of an object followed by 3, the
            // object is already in f, but f is local and is discarded by the throw.
            if (!entry.isObject()) throw json::JsonTypeError(QStringLiteral("preview"), QStringLiteral("object"), json::kindName(entry));
            f.preview.append(VoiceRuntimePreview::fromJson(entry.toObject()));
        }
        f.profile = json::stringOr(p, QLatin1StringView("profile"), QStringLiteral("conference"));
        Q_EMIT voicePresenceUpdated(VoicePresenceUpdatedEvent(std::move(f)));
    } else if (type == kCallMissed) {
        const auto roomId = voiceText(p, "room_id");
        const auto conversationId = voiceText(p, "conversation_id");
        const auto callerId = voiceText(p, "caller_id");
        // All three ids are required; if one is missing, no missed call is announced.
        if (roomId && conversationId && callerId) Q_EMIT callMissed({*roomId, *conversationId, *callerId});
    }
}

void VoiceFrameDecoder::decodeApplicationEvent(const QString &type, const QJsonObject &p) {
    if (type == kSoundboardPlay) {
        SoundboardPlayReceivedEvent::Fields f;
        f.roomId = textOr(p, "room_id");
        // Space id, asset key, URL and checksum stay optional in the event, so a listener can tell
        // that they were not sent. The other fields take defaults, "bundled" for the sound type,
        // and no field is required for the signal.
        f.spaceId = voiceText(p, "space_id");
        f.soundId = textOr(p, "sound_id");
        f.triggeredByUserId = textOr(p, "triggered_by_user_id");
        f.soundType = json::stringOr(p, QLatin1StringView("sound_type"), QStringLiteral("bundled"));
        f.name = textOr(p, "name");
        f.emoji = textOr(p, "emoji");
        f.durationMs = json::intTruncatedOr(p, QLatin1StringView("duration_ms"));
        f.audioAssetKey = voiceText(p, "audio_asset_key");
        f.audioUrl = voiceText(p, "audio_url");
        f.checksum = voiceText(p, "checksum");
        f.volumeOffsetDb = json::numberOr(p, QLatin1StringView("volume_offset_db"));
        Q_EMIT soundboardPlayReceived(SoundboardPlayReceivedEvent(std::move(f)));
    } else if (type == kSoundboardBusy) {
        checkTexts(p, {"space_id", "triggered_by_user_id"});
        const QString roomId = textOr(p, "room_id");
        // The payload number is taken as milliseconds, so 1500 becomes a wait of one and a half
        // seconds.
        const std::chrono::milliseconds retryAfter{json::intTruncatedOr(p, QLatin1StringView("retry_after_ms"))};
        Q_EMIT soundboardRoomBusy(SoundboardRoomBusyEvent(roomId, retryAfter));
    } else if (type == kSoundAdded || type == kSoundUpdated) {
        const QString spaceId = textOr(p, "space_id");
        // The sound goes on as raw JSON and may be absent; the change is signalled either way,
        // with added or updated chosen by the frame type.
        const std::optional<QJsonObject> sound = json::optObject(p, QLatin1StringView("sound"));
        Q_EMIT soundboardCatalogChanged(SoundboardCatalogChangedEvent(
            type == kSoundAdded ? SoundboardCatalogChangeType::added : SoundboardCatalogChangeType::updated, spaceId, sound));
    } else if (type == kSoundDeleted) {
        const QString spaceId = textOr(p, "space_id");
        const std::optional<QString> soundId = voiceText(p, "sound_id");
        // A deletion has no sound record, so that argument is nullopt and the id follows it as the
        // fourth one. Added and updated events leave the id argument out.
        Q_EMIT soundboardCatalogChanged(SoundboardCatalogChangedEvent(SoundboardCatalogChangeType::deleted, spaceId, std::nullopt, soundId));
    } else if (type == kSoundboardStop) {
        checkTexts(p, {"space_id", "stopped_by_user_id"});
        Q_EMIT soundboardStopReceived(SoundboardStopReceivedEvent(textOr(p, "room_id")));
    } else if (type == kInviteClaimed) {
        checkTexts(p, {"guest_display_name"});
        // Read for its kind alone; the limit is not part of the event.
        json::optInt(p, QLatin1StringView("max_uses"));
        const QString token = textOr(p, "invite_token");
        const qint64 uses = json::intOr(p, QLatin1StringView("uses_count"));
        const QString status = json::stringOr(p, QLatin1StringView("status"), QStringLiteral("used"));
        Q_EMIT inviteClaimed(InviteClaimedEvent(token, uses, status));
    } else if (type == kGuestWaiting) {
        const auto roomId = voiceText(p, "room_id");
        const auto guestId = voiceText(p, "guest_id");
        const QString displayName = textOr(p, "display_name");
        // The display name and the label do not decide whether the guest is announced; only the
        // room and guest ids do.
        const auto label = voiceText(p, "invite_label");
        if (roomId && guestId) Q_EMIT guestWaiting(GuestWaitingEvent(*roomId, *guestId, displayName, label));
    } else if (type == kGuestAdmitted || type == kGuestRejected) {
        checkTexts(p, {"reason"});
        const auto roomId = voiceText(p, "room_id");
        const auto guestId = voiceText(p, "guest_id");
        // Both ids are required for either outcome, although the admitted event carries only the
        // room id and the rejected event carries nothing.
        if (!roomId || !guestId) return;
        if (type == kGuestAdmitted) Q_EMIT guestAdmitted(GuestAdmittedEvent(*roomId));
        else Q_EMIT guestRejected(GuestRejectedEvent());
    } else if (type == kGuestLobby) {
        if (const auto roomId = voiceText(p, "room_id")) Q_EMIT guestLobbyUpdated(GuestLobbyUpdatedEvent(*roomId));
    } else if (type == kChatNew) {
        // "sent_at" (an ISO-8601 time, the current time when unreadable) is not passed on.
        checkTexts(p, {"author_name", "author_type", "text", "sent_at"});
        // The id acts only as a gate: the event is built without arguments, so a listener learns
        // that a message arrived but not which one or what it says.
        if (voiceText(p, "message_id")) Q_EMIT callChatNewMessage(CallChatNewMessageEvent());
    } else if (type == kChatDeleted) {
        // As with a new message, the id must be present but is not handed on, so listeners cannot
        // tell from the event which message went away.
        if (voiceText(p, "message_id")) Q_EMIT callChatMessageDeleted(CallChatMessageDeletedEvent());
    } else if (type == kModeration) {
        checkTexts(p, {"lock_expires_at", "moderator_id", "reason"});
        const auto roomId = voiceText(p, "room_id");
        const auto targetUserId = voiceText(p, "target_user_id");
        const auto action = voiceText(p, "action");
        // The moderator's name and the list of closed producers are not needed for the signal;
        // room, target and action are.
        const QString moderator = textOr(p, "moderator_username");
        const QStringList closed = json::stringList(p, QLatin1StringView("closed_producer_ids"));
        if (roomId && targetUserId && action) Q_EMIT moderationApplied(ModerationAppliedEvent(*roomId, *targetUserId, moderator, *action, closed));
    } else if (type == kKicked) {
        const auto roomId = voiceText(p, "room_id");
        // Reason and moderator are read before the room is tested and passed on as optionals, so a
        // kick without either is still announced.
        const auto reason = voiceText(p, "reason");
        const auto moderator = voiceText(p, "moderator_username");
        if (roomId) Q_EMIT kicked(ParticipantKickedEvent(*roomId, reason, moderator));
    }
}

} // namespace vintorra
