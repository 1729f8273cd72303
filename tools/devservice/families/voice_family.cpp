// Voice: rooms per conversation on a real mediasoup SFU (driven by sfu/sfu_driver.cjs), with the
// client's voice commands — join and leave, transports, produce and consume, pause, resume, close
// and metadata of producers, the room's state and roster, the space snapshot — and the frames that
// tell the other members (joined, left, new producer, producer paused/resumed/closed/updated, room
// ended). Every transport, producer and consumer belongs to one user, and only that user may use it.
//
// A direct call rings: the callees (the direct chat's other member, or the user named as the target)
// are told of the room; a callee's "voice.leave" before answering declines it, an unanswered call is
// missed after 30 s, the caller's leave before an answer makes it missed at once, and a member's leave
// after the answer ends the room for the other. A connection that drops only takes its member out of
// the room, so the member can come back. The audience of a shared conversation (a voice or a text
// channel) hears its room start and end (a text channel's members who connect later, that it
// runs), and a voice channel's its presence (members count and preview) as members come and go.
#include "dev_service.h"
#include "families/conversation_store.h"
#include "families/families.h"
#include "families/message_store.h"
#include "families/store_answer.h"
#include "families/voice_room_directory.h"
#include "sfu_driver.h"

#include "core/utils/clock.h"
#include "core/utils/task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <map>

namespace vintorra::devservice {

namespace {

// Arrays stay arrays; whatever else comes in is read as an object, so a missing or null value
// becomes "{}" rather than an empty text.
QString jsonText(const QJsonValue &value) {
    if (value.isArray()) return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Keeps the first 12 of the UUID's 32 hex digits, so newId("room_") gives 17 characters. These
// digits lie before the UUID's version digit.
QString newId(const char *prefix) { return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// What the service remembers of a producer living in the SFU. The id is the one the SFU gave;
// `appData` is the client's own description, which lock filters read together with `kind`.
struct VoiceProducer {
    QString id;
    QString userId;
    QString kind;
    bool paused = false;
    QJsonObject appData;
};

// Filled by position in join() and in admitGuest, so the order of the fields matters. A member
// rejoining gets a fresh record, with new transports and no consumers.
struct VoiceMember {
    QString userId;
    QDateTime joinedAt;
    QString sendTransportId;
    QString recvTransportId;
    QSet<QString> consumerIds;
    QString guestName;  // set for an admitted guest, who has no account
};

// A moderator's lock on one kind of a member's media (the microphone, the camera, the screen).
struct MediaLock {
    // Called with a producer's kind and app data; the lock applies where it returns true.
    VoiceProducerFilter picks;
    // The end is exclusive: at this very moment of the service's clock the lock no longer holds.
    QDateTime until;
    QString reason;
};

// Held by value in m_rooms. Handlers work on references or pointers into that map, which must not
// be kept across a co_await, because another handler may remove the room meanwhile.
struct VoiceRoom {
    QString id;
    QString conversationId;
    QString spaceId;
    QString createdBy;
    QDateTime startedAt;
    qint64 maxParticipants = 20;
    // Empty from the room's registration until the SFU has answered createRoom.
    QString rtpCapabilities;  // JSON text
    // Guests are in here too, so they count in the participant numbers and towards
    // maxParticipants.
    QMap<QString, VoiceMember> members;  // by user id
    // By producer id, for all members together; the owner is in the value's userId.
    QMap<QString, VoiceProducer> producers;
    // A direct call: who it rings for, and whether one of them answered.
    bool isDirect = false;
    // The other members of the direct chat plus a named target. It also decides who may enter the
    // call and who may decline it.
    QStringList callees;
    // Set when a callee joins and not reset afterwards, so a callee who drops out of an answered
    // call can no longer decline it, and the ring timeout has no effect.
    bool answered = false;
    // By member, then by the media locked; a lock outlives a rejoin, not the room.
    QHash<QString, QHash<QString, MediaLock>> locks;
    // The call's chat, opened in its channel when the first guest comes in (guests do not see the
    // channel): the notice that anchors it and the thread's conversation; empty until then.
    QString callThreadAnchorId;
    QString callThreadConversationId;
};

constexpr Millis kVoiceRingTimeout = 30s;

// Handlers follow one pattern: check the caller's right, await the SFU, look the room up again,
// change the state, reply, and then tell the others. The second lookup is needed because other
// requests, disconnects and timers run while a handler waits.
class VoiceFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
        // Turns a coroutine member into a session handler. The request and the user id are passed
        // by value because the coroutine outlives this callback, whose references end at its first
        // wait.
        auto session = [this, &service](const char *type, QCoro::Task<> (VoiceFamily::*handler)(ServiceRequest, QString)) {
            service.handleSession(QString::fromLatin1(type), [this, handler](const ServiceRequest &r, const Caller &c) {
                spawn(guard(r, (this->*handler)(r, c.user.id)), "voice request");
            });
        };
        session("voice.join", &VoiceFamily::join);
        session("voice.leave", &VoiceFamily::leave);
        session("voice.transport.connect", &VoiceFamily::connectTransport);
        session("voice.produce", &VoiceFamily::produce);
        session("voice.consume", &VoiceFamily::consume);
        session("voice.consumer.resume", &VoiceFamily::resumeConsumer);
        session("voice.producer.pause", &VoiceFamily::pauseProducer);
        session("voice.producer.resume", &VoiceFamily::resumeProducer);
        session("voice.producer.close", &VoiceFamily::closeProducer);
        session("voice.producer.update_metadata", &VoiceFamily::updateMetadata);
        service.handleSession(QStringLiteral("voice.state.get"), [this](const ServiceRequest &r, const Caller &c) {
            const VoiceRoom *room = visibleRoom(r.payload().value("room_id").toString(), c.user.id);
            // A room the caller may not enter gets the same answer as one that does not exist.
            if (!room) return replyError(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
            QJsonObject state{{"room", roomJson(*room)}};
            // The keys are left out until a first guest has caused the chat to be opened.
            if (!room->callThreadAnchorId.isEmpty()) {
                state.insert("call_thread_anchor_id", room->callThreadAnchorId);
                state.insert("call_thread_conversation_id", room->callThreadConversationId);
            }
            r.reply(state);
        });
        service.handleSession(QStringLiteral("voice.participants.list"), [this](const ServiceRequest &r, const Caller &c) {
            const VoiceRoom *room = visibleRoom(r.payload().value("room_id").toString(), c.user.id);
            if (!room) return replyError(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
            r.reply(QJsonObject{{"participants", participantsJson(*room)}});
        });
        service.handleSession(QStringLiteral("voice.sync"), [this](const ServiceRequest &r, const Caller &c) {
            const QString spaceId = r.payload().value("space_id").toString();
            QJsonArray rooms;
            QJsonArray ids;
            for (const VoiceRoom &room : std::as_const(m_rooms)) {
                // A room without a space id, such as a direct call started without naming a space,
                // is listed whichever space is asked for; a room with one is listed for that
                // space. Either way the caller must be allowed to enter it.
                if ((!room.spaceId.isEmpty() && room.spaceId != spaceId) || !mayEnterRoom(room, c.user.id)) continue;
                rooms.append(QJsonObject{{"conversation_id", room.conversationId},
                                         {"room_id", room.id},
                                         {"is_current_user_participant", room.members.contains(c.user.id)},
                                         {"voice_runtime", QJsonObject{{"active", true},
                                                                       {"room_id", room.id},
                                                                       {"participants_count", room.members.size()}}}});
                ids.append(room.conversationId);
            }
            r.reply(QJsonObject{{"active_rooms", rooms},
                                {"all_active_conversation_ids", ids},
                                {"sync_timestamp", m_service->clock().now().toUTC().toString(Qt::ISODateWithMs)}});
        });
        service.onSessionDisconnected([this](const QString &userId, const QString &) {
            // With two clients open, closing one changes nothing; the user leaves the rooms when
            // the last connection is gone.
            if (!m_service->connectionsOfUser(userId).isEmpty()) return;
            // roomsOf() hands out ids, not references, since removeMember() can erase rooms from
            // the map while this loop runs. The `false` keeps a direct call alive for a return.
            for (const QString &roomId : roomsOf(userId)) spawn(removeMember(roomId, userId, false), "voice disconnect");
        });
        service.onSessionConnected([this](ServiceConnection *connection, const Caller &c) { announceRunningRooms(connection, c.user.id); });
        // Both stores may be absent. The pointers are then null, and the code using them checks
        // for that and falls back to rooms without chats, audiences or threads.
        m_conversations = service.stores().find<ConversationStore>();
        m_messages = service.stores().find<MessageStore>();
        // Lets the conversation store ask for the guests at the time it lists members, so it holds
        // no copy that could go stale.
        if (m_conversations)
            m_conversations->setCallGuests([this](const QString &conversationId) { return guestsOfConversation(conversationId); });
        // The directory is how other families reach the rooms. Its functions take ids and return
        // copies, so no pointer into m_rooms leaves this class.
        VoiceRoomDirectory &directory = service.stores().create<VoiceRoomDirectory>();
        directory.lookup = [this](const QString &roomId) -> std::optional<VoiceRoomView> {
            const auto it = m_rooms.constFind(roomId);
            if (it == m_rooms.cend()) return std::nullopt;
            return VoiceRoomView{it->id, it->spaceId, it->members.keys(), it->conversationId};
        };
        // Moderation (voice_moderation.cpp) works on the rooms through these two.
        directory.closeProducers = [this](const QString &roomId, const QString &userId, const VoiceProducerFilter &picks) {
            return closeProducersOf(roomId, userId, picks);
        };
        // Not counted as a hang-up: taking one side out of a direct call this way leaves the room
        // standing.
        directory.removeMember = [this](const QString &roomId, const QString &userId) { return removeMember(roomId, userId, false); };
        directory.lockMedia = [this](const QString &roomId, const QString &userId, const QString &media, const VoiceProducerFilter &picks,
                                     const QDateTime &until, const QString &reason) {
            // A second lock on the same media of the same user replaces the first, with its end
            // and reason. The user need not be in the room, so someone who has left can still be
            // locked before coming back.
            if (m_rooms.contains(roomId)) m_rooms[roomId].locks[userId].insert(media, MediaLock{picks, until, reason});
        };
        m_directory = &directory;
        installGuestHooks(directory);
    }

private:
    // Admitted guests sit in the room as members without media; the guests family decides who.
    void installGuestHooks(VoiceRoomDirectory &directory) {
        // Returns false, with nothing changed or sent, when the room is gone or the guest is
        // already in it.
        directory.admitGuest = [this](const QString &roomId, const QString &guestId, const QString &name) {
            const auto it = m_rooms.find(roomId);
            if (it == m_rooms.end() || it->members.contains(guestId)) return false;
            // The three empty values are the two transport ids and the consumers. The name must be
            // filled, because a non-empty guestName is what marks a member as a guest elsewhere in
            // this class.
            it->members.insert(guestId, VoiceMember{guestId, m_service->clock().now(), {}, {}, {}, name});
            // Opened before the frames below go out, so a client that asks for the room's state on
            // hearing them gets the thread's ids as well.
            openCallThread(*it);
            pushToRoom(*it, guestId, QStringLiteral("voice.joined"),
                       QJsonObject{{"room_id", roomId}, {"user_id", guestId}, {"username", name}, {"is_guest", true}});
            // The members fetch the room again, and with it the call's chat.
            pushToRoom(*it, guestId, QStringLiteral("voice.guest.admitted_notification"),
                       QJsonObject{{"room_id", roomId}, {"guest_id", guestId}});
            announcePresence(*it);
            return true;
        };
        // There is no SFU work here, since admission made no transports for the guest. The frame
        // goes out after the removal, to those who remain.
        directory.dropGuest = [this](const QString &roomId, const QString &guestId) {
            const auto it = m_rooms.find(roomId);
            if (it == m_rooms.end() || !it->members.contains(guestId)) return;
            it->members.remove(guestId);
            pushToRoom(*it, guestId, QStringLiteral("voice.left"), {{"room_id", roomId}, {"user_id", guestId}});
            announcePresence(*it);
        };
    }

    // A voice channel's call gets its chat once: a "guest_call_thread" notice in the channel and
    // the thread on it, which the channel's members and the call's guests share.
    void openCallThread(VoiceRoom &room) {
        // The anchor id doubles as the "already opened" mark, so a second guest finds the chat in
        // place. Direct calls have none.
        if (room.isDirect || !room.callThreadAnchorId.isEmpty() || !m_conversations || !m_messages) return;
        if (!m_conversations->find(room.conversationId)) return;
        QString anchorId;
        // The notice comes first because the thread hangs on its id, which postNotice hands back
        // through `anchorId`.
        const QList<SpacePush> pushes =
            m_messages->postNotice(room.conversationId, room.createdBy, QStringLiteral("guest_call_thread"),
                                   QStringLiteral("Чат звонка"), &anchorId);
        const ConversationRecord *thread = m_conversations->openCallThread(room.conversationId, anchorId, room.createdBy);
        if (!thread) return;
        room.callThreadAnchorId = anchorId;
        room.callThreadConversationId = thread->id;
        // The notice's pushes are held back until the thread exists, so members do not hear of a
        // notice without its chat.
        pushAll(*m_service, pushes);
    }

    // The pair's direct chat in the space, made when missing; without a space (or where the store
    // refuses it) the room stands for the pair alone.
    QString directChatFor(const QString &callerId, const QString &targetId, const QString &spaceId) {
        const QString pairId = QStringLiteral("direct_%1_%2").arg(callerId, targetId);
        if (!m_conversations || spaceId.isEmpty() || targetId == callerId) return pairId;
        const ConversationStore::Outcome made = m_conversations->create(
            callerId, QJsonObject{{"space_id", spaceId}, {"is_direct", true}, {"member_ids", QJsonArray{targetId}}});
        const QString id = made.payload.value("conversation_id").toString();
        if (made.refused() || id.isEmpty()) return pairId;
        pushAll(*m_service, made.pushes);
        return id;
    }

    // The error travels as an ordinary reply payload with a text and a code, so the client tells a
    // failure by the "error" key.
    static void replyError(const ServiceRequest &r, const QString &error, const QString &code) {
        r.reply(QJsonObject{{"error", error}, {"code", code}});
    }

    // Any failure of a handler becomes an error reply the client reads.
    static QCoro::Task<> guard(ServiceRequest r, QCoro::Task<> work) {
        // A QCoro task starts at once and keeps its exception until it is awaited, so even a
        // failure before the handler's first wait surfaces here. The request is held by value so
        // that it can still be answered then.
        try {
            co_await std::move(work);
        } catch (const std::exception &e) {
            replyError(r, QString::fromUtf8(e.what()), QStringLiteral("SFU_ERROR"));
        }
    }

    SfuDriver &driver() {
        // Created on first use, so a devservice that handles no call needing the SFU does not set
        // up a driver.
        if (!m_driver) m_driver = std::make_unique<SfuDriver>(SfuDriver::defaultSfuDir(), SfuDriver::defaultDriverScript());
        return *m_driver;
    }

    // Gives ids instead of pointers, as the caller goes on to change the map.
    QStringList roomsOf(const QString &userId) const {
        QStringList out;
        for (const VoiceRoom &room : m_rooms)
            if (room.members.contains(userId)) out << room.id;
        return out;
    }

    // `except` is normally the member whose action caused the frame and who learns the result from
    // the reply.
    void pushToRoom(const VoiceRoom &room, const QString &except, const QString &type, const QJsonObject &payload) {
        for (const QString &userId : room.members.keys())
            if (userId != except) m_service->pushToUser(userId, type, payload);
    }

    // Used both for "existing_producers" in a join's reply and for the "voice.new_producer" frame,
    // so a client can read the two in the same way.
    QJsonObject producerJson(const QString &roomId, const VoiceProducer &p) const {
        return QJsonObject{{"room_id", roomId}, {"producer_id", p.id}, {"user_id", p.userId},
                           {"kind", p.kind},    {"paused", p.paused},  {"app_data", p.appData}};
    }

    QJsonArray participantsJson(const VoiceRoom &room) const {
        QJsonArray out;
        for (const VoiceMember &member : room.members) {
            // Null for a guest, whose given name then takes the place of the user name; the
            // optional first and last names are left out.
            const DevUser *user = m_service->accounts().user(member.userId);
            const bool isGuest = !member.guestName.isEmpty();
            QJsonArray producers;
            // Producers are kept per room, not per member, so each roster entry picks out its own.
            for (const VoiceProducer &p : room.producers)
                if (p.userId == member.userId) producers.append(QJsonObject{{"producer_id", p.id}, {"kind", p.kind}, {"paused", p.paused}});
            QJsonObject entry{{"user_id", member.userId},
                              {"username", user ? user->username : member.guestName},
                              {"joined_at", member.joinedAt.toUTC().toString(Qt::ISODateWithMs)},
                              {"is_guest", isGuest},
                              {"producers", producers}};
            if (user && !user->firstName.isEmpty()) entry.insert("first_name", user->firstName);
            if (user && !user->lastName.isEmpty()) entry.insert("last_name", user->lastName);
            out.append(entry);
        }
        return out;
    }

    QJsonObject roomJson(const VoiceRoom &room) const {
        return QJsonObject{{"room_id", room.id},
                           {"conversation_id", room.conversationId},
                           {"created_by", room.createdBy},
                           {"started_at", room.startedAt.toUTC().toString(Qt::ISODateWithMs)},
                           {"max_participants", room.maxParticipants},
                           {"current_participants", room.members.size()},
                           {"participants", participantsJson(room)}};
    }

    // The room, transport or producer named in the request, if it belongs to the caller.
    VoiceRoom *memberRoom(const QString &roomId, const QString &userId) {
        // The pointer leads into m_rooms and is good until the next co_await. Handlers that wait
        // keep the room's id and call this again.
        auto it = m_rooms.find(roomId);
        return it != m_rooms.end() && it->members.contains(userId) ? &*it : nullptr;
    }
    // Matches either direction of the member's transports. produce() and consume() therefore check
    // afterwards that it is the sending or the receiving one.
    VoiceRoom *roomOfTransport(const QString &transportId, const QString &userId) {
        for (VoiceRoom &room : m_rooms) {
            const auto member = room.members.constFind(userId);
            if (member != room.members.constEnd() && (member->sendTransportId == transportId || member->recvTransportId == transportId))
                return &room;
        }
        return nullptr;
    }
    // An unknown producer and one of another user both give null, so the caller cannot tell them
    // apart.
    VoiceRoom *roomOfOwnProducer(const QString &producerId, const QString &userId) {
        for (VoiceRoom &room : m_rooms)
            if (room.producers.contains(producerId) && room.producers[producerId].userId == userId) return &room;
        return nullptr;
    }

    // Finds or creates the room, has the SFU make a pair of transports, and enters the member. The
    // reply goes out before the others are told. For a new room the ringing or the announcement
    // comes last, when its creator is already a member.
    QCoro::Task<> join(ServiceRequest r, QString userId) {
        const QJsonObject p = r.payload();
        QString roomId = p.value("room_id").toString();
        QString conversationId = p.value("conversation_id").toString();
        // A call to a member without a direct chat opens that chat, as the real service does, so both
        // sides find the call in a conversation they can see.
        if (conversationId.isEmpty() && !p.value("target_user_id").toString().isEmpty())
            conversationId = directChatFor(userId, p.value("target_user_id").toString(), p.value("space_id").toString());
        if (roomId.isEmpty() && conversationId.isEmpty())
            co_return replyError(r, QStringLiteral("conversation_id or room_id is required"), QStringLiteral("VALIDATION_ERROR"));
        // Checked before the lookup below, so someone without access to the conversation does not
        // learn whether a call is running in it.
        if (!conversationId.isEmpty() && !mayEnterConversation(conversationId, userId))
            co_return replyError(r, QStringLiteral("conversation not found"), QStringLiteral("NOT_FOUND"));
        // A conversation has one running room: joining by conversation enters it if there is one,
        // and an empty result here means that a new room is made.
        if (roomId.isEmpty()) roomId = m_roomOfConversation.value(conversationId);
        if (!roomId.isEmpty() && (!m_rooms.contains(roomId) || !mayEnterRoom(m_rooms[roomId], userId)))
            co_return replyError(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
        const bool created = roomId.isEmpty();
        if (created) {
            roomId = newId("room_");
            VoiceRoom room;
            room.id = roomId;
            room.conversationId = conversationId;
            room.spaceId = p.value("space_id").toString();
            room.createdBy = userId;
            room.startedAt = m_service->clock().now();
            // The fallback of 20 applies when the request carries no whole number for this.
            room.maxParticipants = p.value("max_participants").toInteger(20);
            const ConversationRecord *record = m_conversations ? m_conversations->find(conversationId) : nullptr;
            const QString target = p.value("target_user_id").toString();
            // Naming a target is enough to make the call direct, even when the store has no record
            // of the chat.
            room.isDirect = (record && record->isDirect) || !target.isEmpty();
            // A voice channel's join names no space: the room belongs to its channel's space.
            if (!room.isDirect && room.spaceId.isEmpty() && record) room.spaceId = record->spaceId;
            if (room.isDirect) {
                // With members a and b in the record and a calling, the callees are just b.
                if (record)
                    for (const QString &member : record->memberIds)
                        if (member != userId) room.callees << member;
                // Covers a call without a stored chat, where the named target would otherwise not
                // be rung. The check keeps the target from being rung twice.
                if (!target.isEmpty() && !room.callees.contains(target)) room.callees << target;
            }
            // Registered in both maps before the first wait, so that another join of the same
            // conversation arriving meanwhile finds this room and does not create a second one.
            m_rooms.insert(roomId, room);
            m_roomOfConversation.insert(conversationId, roomId);
            const QJsonObject create{{"roomId", roomId}};
            const QJsonObject caps = co_await driver().request(QStringLiteral("createRoom"), create);
            // The room can end while the SFU works, and m_rooms[roomId] would then silently create
            // an empty one; hence the check before the write.
            if (!m_rooms.contains(roomId)) co_return replyError(r, QStringLiteral("room ended"), QStringLiteral("NOT_FOUND"));
            m_rooms[roomId].rtpCapabilities = jsonText(caps.value("rtpCapabilities"));
        }
        // A second join of the same user replaces the first one's transports.
        const QJsonObject request1{{"peerId", peerId(roomId, userId)}};
        // Peers are named by room and user, so the old peer has to go before new transports are
        // made under the same name.
        if (m_rooms[roomId].members.contains(userId)) co_await driver().request(QStringLiteral("closePeer"), request1);
        VoiceRoom &room = m_rooms[roomId];
        // Someone already in the room may join again even when it is full. With a limit of 20 and
        // 20 inside, a new user is refused, while one of the 20 reconnects.
        if (!room.members.contains(userId) && room.members.size() >= room.maxParticipants)
            co_return replyError(r, QStringLiteral("room is full"), QStringLiteral("ROOM_FULL"));
        const QJsonObject request2{{"roomId", roomId}, {"peerId", peerId(roomId, userId)}};
        const QJsonObject transports = co_await driver().request(QStringLiteral("createTransports"), request2);
        if (!m_rooms.contains(roomId)) co_return replyError(r, QStringLiteral("room ended"), QStringLiteral("NOT_FOUND"));
        // Looked up anew: `room` was taken before the wait and may no longer be valid.
        VoiceRoom &live = m_rooms[roomId];
        // The user's earlier producers went with the old peer. Dropping them here also keeps them
        // out of "existing_producers" in the reply.
        for (auto it = live.producers.begin(); it != live.producers.end();)
            it = it->userId == userId ? live.producers.erase(it) : std::next(it);
        VoiceMember member{userId, m_service->clock().now(), transports.value("send").toObject().value("id").toString(),
                           transports.value("recv").toObject().value("id").toString(), {}};
        // Read before the insert, which would make it true for everybody. It decides whether the
        // others hear of a newcomer.
        const bool wasMember = live.members.contains(userId);
        live.members.insert(userId, member);
        // The first callee to come in answers the call. The mark turns a later hang-up into a
        // normal end, and without the ring timer the call is not reported as missed.
        if (live.callees.contains(userId)) {
            live.answered = true;
            m_ringTimers.erase(roomId);
        }
        // The client gets the ICE and DTLS parts as JSON text inside the JSON reply, so they are
        // encoded twice; the id stays a plain value.
        auto transportJson = [](const QJsonObject &t) {
            return QJsonObject{{"id", t.value("id")},
                               {"ice_parameters", jsonText(t.value("iceParameters"))},
                               {"ice_candidates", jsonText(t.value("iceCandidates"))},
                               {"dtls_parameters", jsonText(t.value("dtlsParameters"))}};
        };
        QJsonArray existing;
        for (const VoiceProducer &producer : live.producers) existing.append(producerJson(roomId, producer));
        r.reply(QJsonObject{{"room_id", roomId},
                            {"conversation_id", live.conversationId},
                            {"rtp_capabilities", live.rtpCapabilities},
                            {"send_transport", transportJson(transports.value("send").toObject())},
                            {"recv_transport", transportJson(transports.value("recv").toObject())},
                            {"existing_producers", existing}});
        if (!wasMember) {
            // Named as the roster names them, so the others' tiles do not fall back to the user name.
            QJsonObject joined{{"room_id", roomId}, {"user_id", userId}, {"username", usernameOf(userId)}};
            if (const DevUser *user = m_service->accounts().user(userId)) {
                if (!user->firstName.isEmpty()) joined.insert("first_name", user->firstName);
                if (!user->lastName.isEmpty()) joined.insert("last_name", user->lastName);
            }
            pushToRoom(live, userId, QStringLiteral("voice.joined"), joined);
        }
        // Comes after the creator has entered, so a callee who answers at once finds the caller in
        // the room. For a direct call this also starts the 30 seconds.
        if (created) announceRoom(live);
        // A rejoin changes neither the count nor the preview, so it sends no presence.
        if (!wasMember) announcePresence(live);
    }

    // A conversation the service knows is entered only by who may see it; a room id alone is no key.
    bool mayEnterConversation(const QString &conversationId, const QString &userId) const {
        if (!m_conversations || !m_conversations->find(conversationId)) return true;
        return m_conversations->canAccess(conversationId, userId);
    }
    // Null both for a missing room and for one the user may not enter, which lets the callers give
    // a single answer.
    const VoiceRoom *visibleRoom(const QString &roomId, const QString &userId) const {
        const auto it = m_rooms.constFind(roomId);
        return it != m_rooms.constEnd() && mayEnterRoom(*it, userId) ? &*it : nullptr;
    }
    // A direct call is entered only by its two sides, whatever room id somebody else learnt.
    bool mayEnterRoom(const VoiceRoom &room, const QString &userId) const {
        // The creator and the callees may enter even while they are not members, which is what
        // lets a side that lost its connection come back.
        if (room.isDirect) return room.createdBy == userId || room.callees.contains(userId) || room.members.contains(userId);
        return mayEnterConversation(room.conversationId, userId);
    }

    // An empty name, not an error, for an id without an account.
    QString usernameOf(const QString &userId) const {
        const DevUser *user = m_service->accounts().user(userId);
        return user ? user->username : QString();
    }
    // A guest has no account: the name it gave stands in for the user name.
    QString nameOf(const VoiceMember &member) const {
        return member.guestName.isEmpty() ? usernameOf(member.userId) : member.guestName;
    }

    // The admitted guests in the conversation's live room, as a conversation's members are listed.
    QJsonArray guestsOfConversation(const QString &conversationId) const {
        // The list is empty when no call runs in the conversation or when the call has no guests.
        QJsonArray out;
        const auto room = m_rooms.constFind(m_roomOfConversation.value(conversationId));
        if (room == m_rooms.cend()) return out;
        for (const VoiceMember &member : room->members)
            if (!member.guestName.isEmpty())
                out.append(QJsonObject{{"user_id", member.userId},
                                       {"username", member.guestName},
                                       {"role", "guest"},
                                       {"avatar_url", ""},
                                       {"timezone", ""},
                                       {"space_id", room->spaceId},
                                       {"member_type", "guest"}});
        return out;
    }

    // Why the member may not send this producer now, or none while no lock of the service's clock holds it.
    std::optional<QString> lockOf(const VoiceRoom &room, const QString &userId, const QString &kind, const QJsonObject &appData) const {
        // A lock until 12:00:00 still holds at 11:59:59 and is over at 12:00:00. Expired locks
        // stay in the table and simply stop matching, so no timer is needed to lift them.
        const QDateTime now = m_service->clock().now();
        for (const MediaLock &lock : room.locks.value(userId))
            if (now < lock.until && lock.picks(kind, appData)) return lock.reason;
        return std::nullopt;
    }

    // A direct room rings for its callees; a voice channel's room is told to everyone who sees it.
    void announceRoom(const VoiceRoom &room) {
        const QJsonObject notice{{"room_id", room.id},
                                 {"conversation_id", room.conversationId},
                                 {"created_by", room.createdBy},
                                 {"created_by_username", usernameOf(room.createdBy)},
                                 {"is_direct", room.isDirect}};
        if (room.isDirect) {
            for (const QString &callee : room.callees) m_service->pushToUser(callee, QStringLiteral("voice.room_created_notification"), notice);
            const QString roomId = room.id;
            // The callback keeps the id and not the room, which may be gone when the time is up.
            // Erasing the entry on an answer or an end drops the timer.
            m_ringTimers[roomId] = m_service->clock().startTimer(kVoiceRingTimeout, false, m_service, [this, roomId] {
                spawn(missCall(roomId), "voice missed call");
            });
            return;
        }
        // The creator already has the room from the join's reply.
        for (const QString &userId : audienceOf(room))
            if (userId != room.createdBy) m_service->pushToUser(userId, QStringLiteral("voice.room_created_notification"), notice);
    }

    // Whoever was told a shared room runs (outside it) is told that it ended, so no client keeps
    // offering to join a room that is gone. The members hear it on their own.
    void announceEnd(const VoiceRoom &room, const QJsonObject &ended, const QString &endedBy) {
        // A direct call has no wider audience: endRoom() tells the members, and callees outside
        // hear of a missed call instead.
        if (room.isDirect) return;
        for (const QString &userId : audienceOf(room))
            if (userId != endedBy && !room.members.contains(userId))
                m_service->pushToUser(userId, QStringLiteral("voice.room_ended_notification"), ended);
    }

    // A member who connects while a room runs in a text channel they see learns of it, as those
    // connected when it started did. A voice channel's room comes with the channel list instead,
    // and a member's own room with the client's recovery.
    void announceRunningRooms(ServiceConnection *connection, const QString &userId) {
        if (!m_conversations) return;
        for (const VoiceRoom &room : std::as_const(m_rooms)) {
            // A room has no members while its creator's join still waits on the SFU; it is
            // announced when that join is done.
            if (room.isDirect || room.members.isEmpty() || room.members.contains(userId)) continue;
            const ConversationRecord *record = m_conversations->find(room.conversationId);
            if (!record || record->type == QLatin1StringView("voice") || !m_conversations->canAccess(room.conversationId, userId))
                continue;
            const QJsonObject notice{{"room_id", room.id},
                                     {"conversation_id", room.conversationId},
                                     {"created_by", room.createdBy},
                                     {"created_by_username", usernameOf(room.createdBy)},
                                     {"is_direct", false}};
            // Goes to the new connection alone, because the user's other clients were told
            // earlier.
            connection->sendFrame(QJsonObject{{"type", "voice.room_active_notification"}, {"payload", notice}});
        }
    }

    // Without a conversation store nobody can be named, so the shared announcements reach no one.
    QStringList audienceOf(const VoiceRoom &room) const {
        return m_conversations ? m_conversations->audience(room.conversationId) : QStringList();
    }

    // The live state of a voice channel for everyone who sees it.
    void announcePresence(const VoiceRoom &room) {
        if (room.isDirect) return;
        QJsonArray preview;
        for (const VoiceMember &member : room.members)
            preview.append(QJsonObject{{"user_id", member.userId}, {"username", nameOf(member)}});
        // An empty room is reported with a null room_id, a count of 0 and an empty preview, which
        // tells clients that no call is left to join.
        const QJsonObject presence{{"conversation_id", room.conversationId},
                                   {"room_id", room.members.isEmpty() ? QJsonValue() : QJsonValue(room.id)},
                                   {"participants_count", room.members.size()},
                                   {"preview", preview}};
        for (const QString &userId : audienceOf(room)) m_service->pushToUser(userId, QStringLiteral("voice.presence_updated"), presence);
    }

    // Nobody answered: the callees missed it, the caller's room ends.
    QCoro::Task<> missCall(QString roomId) {
        // The id is a parameter by value: erasing the timer can destroy the callback that captured
        // it.
        m_ringTimers.erase(roomId);
        // A room that has ended or been answered in the meantime is left alone.
        if (!m_rooms.contains(roomId) || m_rooms[roomId].answered) co_return;
        const VoiceRoom &room = m_rooms[roomId];
        for (const QString &callee : room.callees)
            m_service->pushToUser(callee, QStringLiteral("voice.call_missed_notification"),
                                  {{"room_id", roomId}, {"conversation_id", room.conversationId}, {"caller_id", room.createdBy}});
        // With no name given for who ended it, the caller is told as well and the frame carries no
        // "ended_by_username". `room` must not be used after this call, which takes it out of the
        // map.
        co_await endRoom(roomId, QString());
    }

    // The room ends for everyone still in it.
    QCoro::Task<> endRoom(QString roomId, QString endedBy) {
        // Makes a second end harmless, for example when a decline and the timeout come close
        // together.
        if (!m_rooms.contains(roomId)) co_return;
        // The room is moved out before the first wait, so a request that arrives during the SFU
        // clean-up no longer finds it. The frames and the peers below are worked from this copy.
        const VoiceRoom room = m_rooms.take(roomId);
        m_roomOfConversation.remove(room.conversationId);
        m_ringTimers.erase(roomId);
        // The hook is optional: the directory holds it as a function that may be unset.
        if (m_directory && m_directory->roomEnded) m_directory->roomEnded(roomId);
        QJsonObject ended{{"room_id", roomId}};
        if (!endedBy.isEmpty()) ended.insert("ended_by_username", usernameOf(endedBy));
        // Whoever ended the room learns it from the reply to "voice.leave".
        for (const QString &userId : room.members.keys())
            if (userId != endedBy) m_service->pushToUser(userId, QStringLiteral("voice.room_ended_notification"), ended);
        announceEnd(room, ended, endedBy);
        // Clients are told first and the SFU is tidied afterwards, peer by peer and then the room,
        // so nobody waits for the driver to hear that the call is over.
        for (const QString &userId : room.members.keys()) {
            const QJsonObject peer{{"peerId", peerId(roomId, userId)}};
            co_await driver().request(QStringLiteral("closePeer"), peer);
        }
        const QJsonObject close{{"roomId", roomId}};
        co_await driver().request(QStringLiteral("closeRoom"), close);
    }

    // For instance "room_1f:u7". The room is part of the name, so closing a user's peer in one
    // room does not touch the same user's peer in another.
    static QString peerId(const QString &roomId, const QString &userId) { return roomId + QLatin1Char(':') + userId; }

    // `byLeave` separates a hang-up from a lost connection or a removal by moderation. In a direct
    // call a hang-up ends the room, while the others just take the member out. In a shared room
    // both go the same way.
    QCoro::Task<> removeMember(QString roomId, QString userId, bool byLeave) {
        if (!m_rooms.contains(roomId) || !m_rooms[roomId].members.contains(userId)) co_return;
        VoiceRoom &room = m_rooms[roomId];
        // A direct call ends with a member's hang-up: for the other side once answered; before
        // that, the caller gave up and the callees missed it.
        if (room.isDirect && byLeave) {
            // Members of an unanswered call have not come from the callees, as a callee's join
            // marks it answered. So this is the caller giving up, and the callees get the same
            // frame as after a timeout.
            if (!room.answered) {
                for (const QString &callee : room.callees)
                    m_service->pushToUser(callee, QStringLiteral("voice.call_missed_notification"),
                                          {{"room_id", roomId}, {"conversation_id", room.conversationId}, {"caller_id", room.createdBy}});
            }
            co_await endRoom(roomId, userId);
            co_return;
        }
        // Removed before the frames and the presence are built, so that these already show the
        // room without the user.
        room.members.remove(userId);
        QStringList closed;
        for (auto it = room.producers.begin(); it != room.producers.end();) {
            if (it->userId == userId) {
                closed << it->id;
                it = room.producers.erase(it);
            } else {
                ++it;
            }
        }
        // The closed producers are reported before the departure, while clients still know the
        // member they belong to.
        for (const QString &id : closed) pushToRoom(room, userId, QStringLiteral("voice.producer_closed"), {{"producer_id", id}});
        pushToRoom(room, userId, QStringLiteral("voice.left"), {{"room_id", roomId}, {"user_id", userId}});
        // Guests are there by a member's leave: the last member out takes them along.
        const bool onlyGuests = std::all_of(room.members.cbegin(), room.members.cend(),
                                            [](const VoiceMember &m) { return !m.guestName.isEmpty(); });
        // The test for guests is also true of an empty room, as all_of is for an empty range, so
        // one condition covers both cases. A direct call is excepted: its empty room stays, so
        // that a side can come back.
        const bool ended = onlyGuests && !room.isDirect;
        // With member A and guest G inside, A's departure leaves only G. Clearing the list here
        // makes the presence below report 0 participants and no room.
        if (ended) room.members.clear();
        announcePresence(room);
        if (ended) {
            announceEnd(room, QJsonObject{{"room_id", roomId}}, userId);
            m_roomOfConversation.remove(room.conversationId);
            // `room` is a reference into this map and dangles from here on; the lines below use
            // the copied ids.
            m_rooms.remove(roomId);
            if (m_directory && m_directory->roomEnded) m_directory->roomEnded(roomId);
        }
        const QJsonObject request3{{"peerId", peerId(roomId, userId)}};
        // The SFU comes last, after the state and the frames are settled, so a join during this
        // wait already sees the member gone. `ended` carries the decision across the wait.
        co_await driver().request(QStringLiteral("closePeer"), request3);
        const QJsonObject request4{{"roomId", roomId}};
        if (ended) co_await driver().request(QStringLiteral("closeRoom"), request4);
    }

    QCoro::Task<> leave(ServiceRequest r, QString userId) {
        const QString roomId = r.payload().value("room_id").toString();
        if (!memberRoom(roomId, userId)) {
            // A callee declines a call that rings: the caller's room ends.
            if (m_rooms.contains(roomId) && m_rooms[roomId].callees.contains(userId) && !m_rooms[roomId].answered) {
                co_await endRoom(roomId, userId);
                co_return r.reply(QJsonObject{{"room_ended", true}});
            }
            co_return replyError(r, QStringLiteral("not in this room"), QStringLiteral("NOT_FOUND"));
        }
        co_await removeMember(roomId, userId, true);
        // Looked up after the removal: true after a hang-up in a direct call or when the last
        // member with an account left a shared room, false while others are still in it.
        r.reply(QJsonObject{{"room_ended", !m_rooms.contains(roomId)}});
    }

    QCoro::Task<> connectTransport(ServiceRequest r, QString userId) {
        const QString transportId = r.payload().value("transport_id").toString();
        // Either of the caller's transports will do here, as both need connecting. Somebody else's
        // id is refused just like an unknown one.
        if (!roomOfTransport(transportId, userId)) co_return replyError(r, QStringLiteral("transport not found"), QStringLiteral("FORBIDDEN"));
        const QJsonObject request5{{"transportId", transportId}, {"dtlsParameters", r.payload().value("dtls_parameters")}};
        co_await driver().request(QStringLiteral("connectTransport"), request5);
        r.reply(QJsonObject{{"success", true}});
    }

    QCoro::Task<> produce(ServiceRequest r, QString userId) {
        const QJsonObject p = r.payload();
        const QString transportId = p.value("transport_id").toString();
        VoiceRoom *room = roomOfTransport(transportId, userId);
        // The lookup also accepts the receiving transport, so its direction is checked here; media
        // can be sent on the sending one alone.
        if (!room || room->members[userId].sendTransportId != transportId)
            co_return replyError(r, QStringLiteral("transport not found"), QStringLiteral("FORBIDDEN"));
        const QString roomId = room->id;
        const QJsonObject appData = p.value("app_data").toObject();
        // Checked before the SFU is asked, so locked media does not start flowing. The reply's
        // error text is the reason given with the lock.
        if (const auto locked = lockOf(*room, userId, p.value("kind").toString(), appData))
            co_return replyError(r, *locked, QStringLiteral("MEDIA_LOCKED"));
        const QJsonObject request6{{"transportId", transportId}, {"kind", p.value("kind")}, {"rtpParameters", p.value("rtp_parameters")}, {"appData", appData}};
        const QJsonObject result = co_await driver().request(QStringLiteral("produce"), request6);
        // The member may have left, or the room ended, while the SFU worked; the producer is then
        // not recorded.
        VoiceRoom *live = memberRoom(roomId, userId);
        if (!live) co_return replyError(r, QStringLiteral("room ended"), QStringLiteral("NOT_FOUND"));
        const VoiceProducer producer{result.value("producerId").toString(), userId, p.value("kind").toString(), false, appData};
        live->producers.insert(producer.id, producer);
        r.reply(QJsonObject{{"producer_id", producer.id}});
        // The sender has its producer id before the others hear of the producer and begin to
        // consume it.
        pushToRoom(*live, userId, QStringLiteral("voice.new_producer"), producerJson(roomId, producer));
    }

    QCoro::Task<> consume(ServiceRequest r, QString userId) {
        const QJsonObject p = r.payload();
        const QString transportId = p.value("transport_id").toString();
        VoiceRoom *room = roomOfTransport(transportId, userId);
        if (!room || room->members[userId].recvTransportId != transportId)
            co_return replyError(r, QStringLiteral("transport not found"), QStringLiteral("FORBIDDEN"));
        // The producer must be in the room the transport belongs to, so media of another room
        // cannot be reached by its id.
        if (!room->producers.contains(p.value("producer_id").toString()))
            co_return replyError(r, QStringLiteral("producer not found"), QStringLiteral("NOT_FOUND"));
        const QString roomId = room->id;
        const QJsonObject request7{{"transportId", transportId}, {"producerId", p.value("producer_id")}, {"rtpCapabilities", p.value("rtp_capabilities")}};
        const QJsonObject result = co_await driver().request(QStringLiteral("consume"), request7);
        // Remembered as proof of ownership, which resumeConsumer() asks for.
        if (VoiceRoom *live = memberRoom(roomId, userId)) live->members[userId].consumerIds.insert(result.value("consumerId").toString());
        r.reply(QJsonObject{{"consumer_id", result.value("consumerId")},
                            {"producer_id", result.value("producerId")},
                            {"kind", result.value("kind")},
                            {"rtp_parameters", result.value("rtpParameters")}});
    }

    QCoro::Task<> resumeConsumer(ServiceRequest r, QString userId) {
        const QString consumerId = r.payload().value("consumer_id").toString();
        // The request names no room, so all of the user's rooms are searched for the consumer.
        bool owns = false;
        for (const VoiceRoom &room : std::as_const(m_rooms))
            owns = owns || (room.members.contains(userId) && room.members[userId].consumerIds.contains(consumerId));
        if (!owns) co_return replyError(r, QStringLiteral("consumer not found"), QStringLiteral("FORBIDDEN"));
        const QJsonObject request8{{"consumerId", consumerId}};
        co_await driver().request(QStringLiteral("resumeConsumer"), request8);
        r.reply(QJsonObject{{"success", true}});
    }

    QCoro::Task<> setPaused(ServiceRequest r, QString userId, bool paused) {
        const QString producerId = r.payload().value("producer_id").toString();
        VoiceRoom *room = roomOfOwnProducer(producerId, userId);
        if (!room) co_return replyError(r, QStringLiteral("producer not found"), QStringLiteral("FORBIDDEN"));
        const QString roomId = room->id;
        // Locks stand in the way of resuming but not of pausing, since a pause sends less. Without
        // this check a locked producer could be paused and resumed to get round the lock.
        if (!paused) {
            const VoiceProducer &producer = room->producers[producerId];
            if (const auto locked = lockOf(*room, userId, producer.kind, producer.appData))
                co_return replyError(r, *locked, QStringLiteral("MEDIA_LOCKED"));
        }
        const QJsonObject request9{{"producerId", producerId}};
        // Named, not a conditional inside the co_await: GCC 12 destroys such a temporary twice.
        const QString command = paused ? QStringLiteral("pauseProducer") : QStringLiteral("resumeProducer");
        co_await driver().request(command, request9);
        // The producer may have been closed during the wait, by its owner or by moderation. The
        // flag is set after the SFU has agreed, so the roster does not run ahead of the real
        // state.
        VoiceRoom *live = roomOfOwnProducer(producerId, userId);
        if (!live) co_return replyError(r, QStringLiteral("producer closed"), QStringLiteral("NOT_FOUND"));
        live->producers[producerId].paused = paused;
        r.reply(QJsonObject{{"success", true}});
        pushToRoom(*live, userId, paused ? QStringLiteral("voice.producer_paused") : QStringLiteral("voice.producer_resumed"),
                   {{"room_id", roomId}, {"producer_id", producerId}});
    }
    QCoro::Task<> pauseProducer(ServiceRequest r, QString userId) { co_await setPaused(r, userId, true); }
    QCoro::Task<> resumeProducer(ServiceRequest r, QString userId) { co_await setPaused(r, userId, false); }

    QCoro::Task<> closeProducer(ServiceRequest r, QString userId) {
        const QString producerId = r.payload().value("producer_id").toString();
        VoiceRoom *room = roomOfOwnProducer(producerId, userId);
        if (!room) co_return replyError(r, QStringLiteral("producer not found"), QStringLiteral("FORBIDDEN"));
        room->producers.remove(producerId);
        // Sent before the wait below, while `room` is still valid.
        pushToRoom(*room, userId, QStringLiteral("voice.producer_closed"), {{"room_id", room->id}, {"producer_id", producerId}});
        const QJsonObject request10{{"producerId", producerId}};
        co_await driver().request(QStringLiteral("closeProducer"), request10);
        r.reply(QJsonObject{{"success", true}});
    }

    // Closes those of the user's producers that `picks` accepts and returns their ids; a filter
    // for video leaves the microphone running. Someone who is not in the room gives an empty list.
    QCoro::Task<QStringList> closeProducersOf(QString roomId, QString userId, VoiceProducerFilter picks) {
        VoiceRoom *room = memberRoom(roomId, userId);
        if (!room) co_return QStringList();
        QStringList closed;
        for (auto it = room->producers.begin(); it != room->producers.end();) {
            if (it->userId == userId && picks(it->kind, it->appData)) {
                closed << it->id;
                it = room->producers.erase(it);
            } else {
                ++it;
            }
        }
        // Every removal and frame is done before the first wait, so `room` is not needed after it
        // and a roster read meanwhile no longer shows these producers.
        for (const QString &id : closed)
            pushToRoom(*room, userId, QStringLiteral("voice.producer_closed"), {{"room_id", roomId}, {"producer_id", id}});
        for (const QString &id : closed) {
            const QJsonObject request{{"producerId", id}};
            co_await driver().request(QStringLiteral("closeProducer"), request);
        }
        co_return closed;
    }

    QCoro::Task<> updateMetadata(ServiceRequest r, QString userId) {
        const QString producerId = r.payload().value("producer_id").toString();
        VoiceRoom *room = roomOfOwnProducer(producerId, userId);
        if (!room) co_return replyError(r, QStringLiteral("producer not found"), QStringLiteral("FORBIDDEN"));
        QJsonObject data = room->producers[producerId].appData;
        const QJsonObject update = r.payload().value("app_data").toObject();
        // A merge on the top level: {"a":1,"b":2} updated with {"b":3} gives {"a":1,"b":3}. A
        // nested object is replaced whole, and keys that are not named stay.
        for (auto it = update.begin(); it != update.end(); ++it) data.insert(it.key(), it.value());
        room->producers[producerId].appData = data;
        r.reply(QJsonObject{{"success", true}});
        // Carries just the changed keys, so receivers have to merge them into what they know.
        // Nothing is awaited in this method, hence `room` stays valid throughout.
        pushToRoom(*room, userId, QStringLiteral("voice.producer_metadata_updated"), {{"producer_id", producerId}, {"app_data", update}});
        co_return;
    }

    DevService *m_service = nullptr;
    std::unique_ptr<SfuDriver> m_driver;
    // By room id. A plain m_rooms[id] creates a missing room, so it has to be preceded by a check
    // that the id is there.
    QMap<QString, VoiceRoom> m_rooms;
    // Kept in step with m_rooms: join() adds to both, and endRoom() and removeMember() take from
    // both. A leftover entry would send later joins of that conversation to a room that is gone.
    QHash<QString, QString> m_roomOfConversation;
    // By room id, for direct calls that ring; an entry goes when a callee answers, the time runs
    // out or the room ends.
    std::map<QString, DeferredTimer> m_ringTimers;
    ConversationStore *m_conversations = nullptr;
    MessageStore *m_messages = nullptr;
    // Owned by the service's stores. It is set late in install(), and endRoom() and removeMember()
    // check it before use.
    VoiceRoomDirectory *m_directory = nullptr;
};

} // namespace

std::unique_ptr<ServiceFamily> makeVoiceFamily() { return std::make_unique<VoiceFamily>(); }

} // namespace vintorra::devservice
