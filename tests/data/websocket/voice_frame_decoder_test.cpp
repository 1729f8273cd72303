// The call events of the service through the frame router: each frame type becomes its typed
// record or application event with the defaults of its fields; a frame without a required field
// is ignored, a field of the wrong kind drops the whole frame.
#include "support/fake_websocket_client.h"
#include "support/json_helpers.h"
#include "support/log_capture.h"

#include "data/datasources/websocket/frame_router.h"
#include "data/datasources/websocket/voice_frame_decoder.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vintorra;
using namespace vintorra::testing;

namespace {

// Writes an absent value as "-" and a present one as its own text, so an expected line tells a
// missing optional field from an empty one. A plain QString field without a value shows up as
// nothing between two spaces instead.
QString opt(const std::optional<QString> &value) { return value ? *value : QStringLiteral("-"); }

// One-line JSON for the expected lines. QJsonObject keeps its keys sorted, so the text does not
// depend on the order of the keys in the frame.
QString compact(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

// Every signal as "<signal>: <fields>", in the order they came.
struct VoiceLog {
    // Gains one line per signal. The tests clear it before pushing the frame they examine, so a
    // comparison covers only what came from that point on.
    QStringList lines;

    // The connections have no context object, so they last until the decoder is destroyed, and the
    // slots reach the log through the captured `this`. The log must therefore stay at one address,
    // neither copied nor moved, for as long as the decoder can still emit.
    explicit VoiceLog(VoiceFrameDecoder &d) {
        // `add` and `event` are locals of this constructor while the slots outlive it, which is
        // why the lambdas below capture them by value and not by reference.
        auto add = [this](const char *name, const QString &text) { lines << QStringLiteral("%1: %2").arg(QLatin1String(name), text); };
        // Makes a slot for an event whose toString() is enough. The expected line then proves only
        // what that text shows: "AppEvent(GuestRejectedEvent)" tells that the event came, but not
        // which room, guest or reason it held.
        auto event = [add](const char *name) { return [add, name](const AppEvent &e) { add(name, e.toString()); }; };
        QObject::connect(&d, &VoiceFrameDecoder::roomCreated, [add](const VoiceRoomCreatedFrame &f) {
            // Fields are joined by one space and empty ones are kept. A room without a creator
            // therefore reads "r1 c1  - group": two spaces around the empty createdBy, then "-"
            // for the absent username.
            add("roomCreated", QStringList{f.roomId, f.conversationId, f.createdBy, opt(f.createdByUsername),
                                           f.isDirect ? "direct" : "group"}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::participantJoined, [add](const VoiceParticipantJoinedFrame &f) {
            add("participantJoined", QStringList{f.roomId, f.userId, opt(f.username), opt(f.firstName), opt(f.lastName),
                                                 opt(f.avatarUrl), f.isGuest ? "guest" : "member"}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::participantLeft, [add](const VoiceParticipantLeftFrame &f) {
            add("participantLeft", QStringList{f.roomId, f.userId, opt(f.username)}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::roomEnded,
                         [add](const VoiceRoomEndedFrame &f) { add("roomEnded", f.roomId + ' ' + opt(f.endedByUsername)); });
        QObject::connect(&d, &VoiceFrameDecoder::newProducer, [add](const VoiceNewProducerFrame &f) {
            // The last number is the count of keys in the payload the record carries, a short
            // proof that the payload was passed on. In the first producer case room_id,
            // producer_id, user_id, kind, paused and app_data give 6; the second case has no
            // paused field and gives 5.
            add("newProducer", QStringList{f.roomId, f.producer.producerId, f.producer.userId, f.producer.kind,
                                           f.producer.paused ? "paused" : "flowing", QString::number(f.producer.rotation()),
                                           QString::number(f.payload.size())}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::producerClosed, [add](const QString &id) { add("producerClosed", id); });
        // One signal serves two frame types, so the flag alone tells voice.producer_paused from
        // voice.producer_resumed; writing it out as a word makes a swapped flag visible.
        QObject::connect(&d, &VoiceFrameDecoder::producerPausedChanged,
                         [add](const QString &id, bool paused) { add("producerPausedChanged", id + (paused ? " paused" : " resumed")); });
        QObject::connect(&d, &VoiceFrameDecoder::producerMetadataUpdated,
                         [add](const QString &id, const QJsonObject &data) { add("producerMetadataUpdated", id + ' ' + compact(data)); });
        QObject::connect(&d, &VoiceFrameDecoder::callMissed, [add](const VoiceCallMissedFrame &f) {
            add("callMissed", QStringList{f.roomId, f.conversationId, f.callerId}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::voicePresenceUpdated, [add](const VoicePresenceUpdatedEvent &e) {
            QStringList preview;
            // The table holds one person with a first and last name and one with a username only,
            // so the bracketed list "[Ann Lee,bob]" covers both ways a display name comes about.
            for (const VoiceRuntimePreview &p : e.preview) preview << p.displayName();
            add("voicePresenceUpdated", QStringList{e.conversationId, e.roomId, QString::number(e.participants),
                                                    QString::number(e.speakersCount), QString::number(e.screenSharesCount),
                                                    "[" + preview.join(',') + "]", e.profile}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::soundboardPlayReceived, [add](const SoundboardPlayReceivedEvent &e) {
            // QString::number drops trailing zeros of a fraction, so an offset that was not named
            // reads "0" and a given one reads "-3.5".
            add("soundboardPlayReceived", QStringList{e.roomId, opt(e.spaceId), e.soundId, e.soundType, QString::number(e.durationMs),
                                                      QString::number(e.volumeOffsetDb), opt(e.audioUrl)}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::soundboardRoomBusy, event("soundboardRoomBusy"));
        QObject::connect(&d, &VoiceFrameDecoder::soundboardCatalogChanged, [add](const SoundboardCatalogChangedEvent &e) {
            // `sound` and `soundId` are both optional: an added sound brings the object, a deleted
            // one only the id. An update that names neither is still an event and reads "- -" at
            // its end.
            add("soundboardCatalogChanged", QStringList{soundboardCatalogChangeTypeName(e.changeType), e.spaceId,
                                                        e.sound ? compact(*e.sound) : "-", opt(e.soundId)}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::soundboardStopReceived, event("soundboardStopReceived"));
        QObject::connect(&d, &VoiceFrameDecoder::inviteClaimed, [add](const InviteClaimedEvent &e) {
            // The use limit is not part of the line, so the case with max_uses 5 shows that the
            // field is accepted, not which value it ends up with.
            add("inviteClaimed", QStringList{e.inviteToken, QString::number(e.usesCount), e.status}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::guestWaiting, [add](const GuestWaitingEvent &e) {
            add("guestWaiting", QStringList{e.roomId, e.guestId, e.displayName, opt(e.inviteLabel)}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::guestAdmitted, event("guestAdmitted"));
        QObject::connect(&d, &VoiceFrameDecoder::guestRejected, event("guestRejected"));
        QObject::connect(&d, &VoiceFrameDecoder::guestLobbyUpdated, event("guestLobbyUpdated"));
        QObject::connect(&d, &VoiceFrameDecoder::callChatNewMessage, event("callChatNewMessage"));
        QObject::connect(&d, &VoiceFrameDecoder::callChatMessageDeleted, event("callChatMessageDeleted"));
        QObject::connect(&d, &VoiceFrameDecoder::moderationApplied, [add](const ModerationAppliedEvent &e) {
            // The brackets keep an empty list visible: a frame without closed producers ends in
            // "[]" and cannot be mistaken for one where the field was left out of the text.
            add("moderationApplied", QStringList{e.roomId, e.targetUserId, e.moderatorUsername, e.action,
                                                 "[" + e.closedProducerIds.join(',') + "]"}.join(' '));
        });
        QObject::connect(&d, &VoiceFrameDecoder::kicked, [add](const ParticipantKickedEvent &e) {
            add("kicked", QStringList{e.roomId, opt(e.reason), opt(e.moderatorUsername)}.join(' '));
        });
    }
};

// Puts the real router and decoder behind a fake client. The order of the members matters: the
// router takes the client by reference and the log connects to the decoder, so each must be built
// after the one it uses.
class VoiceFrameDecoderTest : public ::testing::Test {
protected:
    FakeWebSocketClient client;
    FrameRouter router{client};
    VoiceFrameDecoder voice;
    VoiceLog decoded{voice};

    // From here on the router hands frames to the decoder. The body runs after the members are
    // built, so the log is already connected when the first frame can arrive.
    VoiceFrameDecoderTest() { router.add(voice); }
};

} // namespace

TEST_F(VoiceFrameDecoderTest, EachFrameTypeBecomesItsRecordOrEvent) {
    // `decoded` is the full list of lines the frame must cause, in order; an empty list means that
    // the frame is ignored.
    struct Case {
        const char *frame;
        QStringList decoded;
    };
    // Runs of spaces in the expected lines are meant. For the presence frame without a payload,
    // the format puts one space after the colon, then the empty conversation and the empty room
    // are each followed by one more, which makes three before "0 0 0 [] conference".
    const Case cases[] = {
        // Rooms: the "created" notice must name its creator, the "active" one need not.
        {R"({"type": "voice.room_created_notification", "payload": {"room_id": "r1", "conversation_id": "c1", "created_by": "u1",
             "created_by_username": "ann", "is_direct": true}})",
         {"roomCreated: r1 c1 u1 ann direct"}},
        {R"({"type": "voice.room_created_notification", "payload": {"room_id": "r1", "conversation_id": "c1"}})", {}},
        {R"({"type": "voice.room_active_notification", "payload": {"room_id": "r1", "conversation_id": "c1"}})",
         {"roomCreated: r1 c1  - group"}},
        {R"({"type": "voice.room_ended_notification", "payload": {"room_id": "r1"}})", {"roomEnded: r1 -"}},
        {R"({"type": "voice.room_ended_notification", "payload": {"ended_by_username": "ann"}})", {}},
        {R"({"type": "voice.call_missed_notification", "payload": {"room_id": "r1", "conversation_id": "c1", "caller_id": "u2"}})",
         {"callMissed: r1 c1 u2"}},
        {R"({"type": "voice.call_missed_notification", "payload": {"room_id": "r1", "conversation_id": "c1"}})", {}},
        // Participants.
        {R"({"type": "voice.joined", "payload": {"room_id": "r1", "user_id": "u2", "username": "bob", "first_name": "Bob"}})",
         {"participantJoined: r1 u2 bob Bob - - member"}},
        {R"({"type": "voice.joined", "payload": {"room_id": "r1", "user_id": "g1", "is_guest": true}})",
         {"participantJoined: r1 g1 - - - - guest"}},
        {R"({"type": "voice.joined", "payload": {"user_id": "u2"}})", {}},
        {R"({"type": "voice.left", "payload": {"room_id": "r1", "user_id": "u2", "username": "bob"}})", {"participantLeft: r1 u2 bob"}},
        // Producers: a peer's rotation other than a right angle is not taken.
        {R"({"type": "voice.new_producer", "payload": {"room_id": "r1", "producer_id": "p1", "user_id": "u2", "kind": "video",
             "paused": true, "app_data": {"source": "camera", "rotation": 90}}})",
         {"newProducer: r1 p1 u2 video paused 90 6"}},
        {R"({"type": "voice.new_producer", "payload": {"room_id": "r1", "producer_id": "p2", "user_id": "u2", "kind": "video",
             "app_data": "{\"rotation\": 45}"}})",
         {"newProducer: r1 p2 u2 video flowing 0 5"}},
        {R"({"type": "voice.producer_closed", "payload": {"producer_id": "p1"}})", {"producerClosed: p1"}},
        {R"({"type": "voice.producer_closed", "payload": {}})", {}},
        {R"({"type": "voice.producer_paused", "payload": {"producer_id": "p1"}})", {"producerPausedChanged: p1 paused"}},
        {R"({"type": "voice.producer_resumed", "payload": {"producer_id": "p1"}})", {"producerPausedChanged: p1 resumed"}},
        // Metadata: an object, or a text holding one; anything else is an empty object; absent or null is ignored.
        {R"({"type": "voice.producer_metadata_updated", "payload": {"producer_id": "p1", "app_data": "{\"rotation\":180}"}})",
         {R"(producerMetadataUpdated: p1 {"rotation":180})"}},
        {R"({"type": "voice.producer_metadata_updated", "payload": {"producer_id": "p1", "app_data": {"rotation": 270}}})",
         {R"(producerMetadataUpdated: p1 {"rotation":270})"}},
        {R"({"type": "voice.producer_metadata_updated", "payload": {"producer_id": "p1", "app_data": "not json"}})",
         {"producerMetadataUpdated: p1 {}"}},
        {R"({"type": "voice.producer_metadata_updated", "payload": {"producer_id": "p1", "app_data": [1]}})",
         {"producerMetadataUpdated: p1 {}"}},
        {R"({"type": "voice.producer_metadata_updated", "payload": {"producer_id": "p1"}})", {}},
        {R"({"type": "voice.producer_metadata_updated", "payload": {"producer_id": "p1", "app_data": null}})", {}},
        // Voice presence of a channel, with its defaults.
        {R"({"type": "voice.presence_updated", "payload": {"conversation_id": "c1", "room_id": "r1", "participants_count": 2,
             "speakers_count": 1, "preview": [{"user_id": "u1", "username": "ann", "first_name": "Ann", "last_name": "Lee"},
             {"user_id": "u2", "username": "bob"}], "profile": "stage"}})",
         {"voicePresenceUpdated: c1 r1 2 1 0 [Ann Lee,bob] stage"}},
        {R"({"type": "voice.presence_updated"})", {"voicePresenceUpdated:   0 0 0 [] conference"}},
        // Soundboard: the duration cut to whole milliseconds, "bundled" and 0 dB when not named.
        {R"({"type": "voice.soundboard.play", "payload": {"room_id": "r1", "sound_id": "s1", "duration_ms": 1500.9,
             "audio_url": "https://cdn/s1.ogg"}})",
         {"soundboardPlayReceived: r1 - s1 bundled 1500 0 https://cdn/s1.ogg"}},
        {R"({"type": "voice.soundboard.play", "payload": {"room_id": "r1", "space_id": "sp", "sound_id": "s2", "sound_type": "custom",
             "volume_offset_db": -3.5}})",
         {"soundboardPlayReceived: r1 sp s2 custom 0 -3.5 -"}},
        {R"({"type": "voice.soundboard.room_busy", "payload": {"room_id": "r1", "retry_after_ms": 2500}})",
         {"soundboardRoomBusy: SoundboardRoomBusyEvent(roomId: r1, retryAfter: 2500ms)"}},
        {R"({"type": "voice.soundboard.room_busy", "payload": {}})",
         {"soundboardRoomBusy: SoundboardRoomBusyEvent(roomId: , retryAfter: 0ms)"}},
        {R"({"type": "voice.soundboard.sound_added", "payload": {"space_id": "sp", "sound": {"id": "s3"}}})",
         {R"(soundboardCatalogChanged: added sp {"id":"s3"} -)"}},
        {R"({"type": "voice.soundboard.sound_updated", "payload": {"space_id": "sp"}})", {"soundboardCatalogChanged: updated sp - -"}},
        {R"({"type": "voice.soundboard.sound_deleted", "payload": {"space_id": "sp", "sound_id": "s3"}})",
         {"soundboardCatalogChanged: deleted sp - s3"}},
        {R"({"type": "voice.soundboard.stop", "payload": {"room_id": "r1", "stopped_by_user_id": "u1"}})",
         {"soundboardStopReceived: SoundboardStopReceivedEvent(roomId: r1)"}},
        // Guests and invites.
        {R"({"type": "voice.invite.claimed", "payload": {"invite_token": "tok"}})", {"inviteClaimed: tok 0 used"}},
        {R"({"type": "voice.invite.claimed", "payload": {"invite_token": "tok", "uses_count": 3, "max_uses": 5, "status": "exhausted"}})",
         {"inviteClaimed: tok 3 exhausted"}},
        {R"({"type": "voice.guest.waiting_notification", "payload": {"room_id": "r1", "guest_id": "g1", "invite_label": "Press"}})",
         {"guestWaiting: r1 g1  Press"}},
        {R"({"type": "voice.guest.waiting_notification", "payload": {"room_id": "r1"}})", {}},
        {R"({"type": "voice.guest.admitted_notification", "payload": {"room_id": "r1", "guest_id": "g1"}})",
         {"guestAdmitted: GuestAdmittedEvent(roomId: r1)"}},
        {R"({"type": "voice.guest.rejected_notification", "payload": {"room_id": "r1", "guest_id": "g1", "reason": "full"}})",
         {"guestRejected: AppEvent(GuestRejectedEvent)"}},
        {R"({"type": "voice.guest.lobby_updated_notification", "payload": {"room_id": "r1"}})",
         {"guestLobbyUpdated: GuestLobbyUpdatedEvent(roomId: r1)"}},
        {R"({"type": "call_chat.new_message", "payload": {"message_id": "m1", "text": "hi", "sent_at": "yesterday"}})",
         {"callChatNewMessage: AppEvent(CallChatNewMessageEvent)"}},
        {R"({"type": "call_chat.message_deleted", "payload": {}})", {}},
        // Moderation.
        {R"({"type": "voice.moderation_applied", "payload": {"room_id": "r1", "target_user_id": "u2", "action": "mute_video",
             "moderator_username": "ann", "closed_producer_ids": ["p1", "p2"]}})",
         {"moderationApplied: r1 u2 ann mute_video [p1,p2]"}},
        {R"({"type": "voice.moderation_applied", "payload": {"room_id": "r1", "target_user_id": "u2", "action": "kick"}})",
         {"moderationApplied: r1 u2  kick []"}},
        {R"({"type": "voice.moderation_applied", "payload": {"room_id": "r1", "target_user_id": "u2"}})", {}},
        {R"({"type": "voice.kicked", "payload": {"room_id": "r1"}})", {"kicked: r1 - -"}},
        {R"({"type": "voice.kicked", "payload": {"reason": "spam"}})", {}},
        // Frames of other features pass by.
        {R"({"type": "message.new", "payload": {"room_id": "r1"}})", {}},
    };
    for (const Case &c : cases) {
        decoded.lines.clear();
        // A fresh capture for each case, so the check on the router's lines sees only what this
        // frame caused.
        LogCapture log;
        // The frame passes through the router and the decoder within this call; the lines are
        // compared right after it, without a turn of the event loop.
        client.pushEvent(jsonObject(c.frame));
        EXPECT_EQ(decoded.lines, c.decoded) << c.frame;
        // An ignored frame and a dropped one both leave the list empty, and only the log tells
        // them apart: the router writes a line when it drops a frame. No such line here means that
        // a frame lacking a required field was passed over quietly.
        EXPECT_FALSE(log.contains("FrameRouter")) << c.frame;
    }
}

// One bad field is enough, however complete the rest is. The first frame names its room and user
// correctly, yet "yes" in place of a boolean for is_guest must not lead to a participant with the
// default "member".
TEST_F(VoiceFrameDecoderTest, AFieldOfTheWrongKindDropsTheWholeFrame) {
    // Counts must be whole numbers: 1.5 participants drops the frame, whereas the soundboard
    // duration 1500.9 in the table above is merely cut to 1500. The room_busy frame shows that a
    // field counts even when the text of its event never mentions it.
    const char *frames[] = {
        R"({"type": "voice.joined", "payload": {"room_id": "r1", "user_id": "u2", "is_guest": "yes"}})",
        R"({"type": "voice.new_producer", "payload": {"room_id": 7, "producer_id": "p1"}})",
        R"({"type": "voice.presence_updated", "payload": {"conversation_id": "c1", "preview": ["ann"]}})",
        R"({"type": "voice.presence_updated", "payload": {"participants_count": 1.5}})",
        R"({"type": "voice.soundboard.play", "payload": {"room_id": "r1", "duration_ms": "long"}})",
        R"({"type": "voice.soundboard.room_busy", "payload": {"room_id": "r1", "space_id": 5}})",
        R"({"type": "voice.invite.claimed", "payload": {"invite_token": "secret-token", "max_uses": 1.5}})",
        R"({"type": "voice.moderation_applied", "payload": {"room_id": "r1", "target_user_id": "u2", "action": "kick",
            "closed_producer_ids": [1]}})",
        R"({"type": "voice.producer_closed", "payload": [1]})",
    };
    for (const char *frame : frames) {
        decoded.lines.clear();
        LogCapture log;
        client.pushEvent(jsonObject(frame));
        EXPECT_TRUE(decoded.lines.isEmpty()) << frame;
        // Exactly one line per frame, so a drop is neither silent nor reported twice. On failure
        // the whole captured log is printed next to the frame.
        EXPECT_EQ(log.count("FrameRouter: dropped"), 1) << frame << "\n" << log.joined().toStdString();
        // The invite frame holds a readable token beside its bad max_uses, so this fails if the
        // line about the drop quotes the payload.
        EXPECT_FALSE(log.contains("secret-token")) << frame;

        // A good frame straight after the bad one shows that the drop concerns that frame alone
        // and that the router and the decoder keep working.
        client.pushEvent(jsonObject(R"({"type": "voice.producer_closed", "payload": {"producer_id": "p9"}})"));
        // The list was not cleared after the bad frame, so this equality also proves that nothing
        // from it arrived in between.
        EXPECT_EQ(decoded.lines, QStringList{"producerClosed: p9"}) << frame;
    }
}
