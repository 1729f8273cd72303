// Voice: rooms per conversation on a real mediasoup SFU (driven by sfu/sfu_driver.cjs), with the
// client's voice commands — join and leave, transports, produce and consume, pause, resume, close
// and metadata of producers, the room's state and roster, the space snapshot — and the frames that
// tell the other members (joined, left, new producer, producer paused/resumed/closed/updated, room
// ended). Every transport, producer and consumer belongs to one user, and only that user may use it.
#include "dev_service.h"
#include "families/families.h"
#include "sfu_driver.h"

#include "core/utils/clock.h"
#include "core/utils/task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

namespace vintorra::devservice {

namespace {

QString jsonText(const QJsonValue &value) {
    if (value.isArray()) return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QString newId(const char *prefix) { return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12); }

struct VoiceProducer {
    QString id;
    QString userId;
    QString kind;
    bool paused = false;
    QJsonObject appData;
};

struct VoiceMember {
    QString userId;
    QDateTime joinedAt;
    QString sendTransportId;
    QString recvTransportId;
    QSet<QString> consumerIds;
};

struct VoiceRoom {
    QString id;
    QString conversationId;
    QString spaceId;
    QString createdBy;
    QDateTime startedAt;
    qint64 maxParticipants = 20;
    QString rtpCapabilities;  // JSON text
    QMap<QString, VoiceMember> members;  // by user id
    QMap<QString, VoiceProducer> producers;
};

class VoiceFamily final : public ServiceFamily {
public:
    void install(DevService &service) override {
        m_service = &service;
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
        service.handleSession(QStringLiteral("voice.state.get"), [this](const ServiceRequest &r, const Caller &) {
            const VoiceRoom *room = m_rooms.contains(r.payload().value("room_id").toString())
                                        ? &m_rooms[r.payload().value("room_id").toString()]
                                        : nullptr;
            if (!room) return replyError(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
            r.reply(QJsonObject{{"room", roomJson(*room)}});
        });
        service.handleSession(QStringLiteral("voice.participants.list"), [this](const ServiceRequest &r, const Caller &) {
            const QString roomId = r.payload().value("room_id").toString();
            if (!m_rooms.contains(roomId)) return replyError(r, QStringLiteral("room not found"), QStringLiteral("NOT_FOUND"));
            r.reply(QJsonObject{{"participants", participantsJson(m_rooms[roomId])}});
        });
        service.handleSession(QStringLiteral("voice.sync"), [this](const ServiceRequest &r, const Caller &c) {
            const QString spaceId = r.payload().value("space_id").toString();
            QJsonArray rooms;
            QJsonArray ids;
            for (const VoiceRoom &room : std::as_const(m_rooms)) {
                if (!room.spaceId.isEmpty() && room.spaceId != spaceId) continue;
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
            if (!m_service->connectionsOfUser(userId).isEmpty()) return;
            for (const QString &roomId : roomsOf(userId)) spawn(removeMember(roomId, userId), "voice disconnect");
        });
    }

private:
    static void replyError(const ServiceRequest &r, const QString &error, const QString &code) {
        r.reply(QJsonObject{{"error", error}, {"code", code}});
    }

    // Any failure of a handler becomes an error reply the client reads.
    static QCoro::Task<> guard(ServiceRequest r, QCoro::Task<> work) {
        try {
            co_await std::move(work);
        } catch (const std::exception &e) {
            replyError(r, QString::fromUtf8(e.what()), QStringLiteral("SFU_ERROR"));
        }
    }

    SfuDriver &driver() {
        if (!m_driver) m_driver = std::make_unique<SfuDriver>(SfuDriver::defaultSfuDir(), SfuDriver::defaultDriverScript());
        return *m_driver;
    }

    QStringList roomsOf(const QString &userId) const {
        QStringList out;
        for (const VoiceRoom &room : m_rooms)
            if (room.members.contains(userId)) out << room.id;
        return out;
    }

    void pushToRoom(const VoiceRoom &room, const QString &except, const QString &type, const QJsonObject &payload) {
        for (const QString &userId : room.members.keys())
            if (userId != except) m_service->pushToUser(userId, type, payload);
    }

    QJsonObject producerJson(const QString &roomId, const VoiceProducer &p) const {
        return QJsonObject{{"room_id", roomId}, {"producer_id", p.id}, {"user_id", p.userId},
                           {"kind", p.kind},    {"paused", p.paused},  {"app_data", p.appData}};
    }

    QJsonArray participantsJson(const VoiceRoom &room) const {
        QJsonArray out;
        for (const VoiceMember &member : room.members) {
            const DevUser *user = m_service->accounts().user(member.userId);
            QJsonArray producers;
            for (const VoiceProducer &p : room.producers)
                if (p.userId == member.userId) producers.append(QJsonObject{{"producer_id", p.id}, {"kind", p.kind}, {"paused", p.paused}});
            QJsonObject entry{{"user_id", member.userId},
                              {"username", user ? user->username : QString()},
                              {"joined_at", member.joinedAt.toUTC().toString(Qt::ISODateWithMs)},
                              {"is_guest", false},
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
        auto it = m_rooms.find(roomId);
        return it != m_rooms.end() && it->members.contains(userId) ? &*it : nullptr;
    }
    VoiceRoom *roomOfTransport(const QString &transportId, const QString &userId) {
        for (VoiceRoom &room : m_rooms) {
            const auto member = room.members.constFind(userId);
            if (member != room.members.constEnd() && (member->sendTransportId == transportId || member->recvTransportId == transportId))
                return &room;
        }
        return nullptr;
    }
    VoiceRoom *roomOfOwnProducer(const QString &producerId, const QString &userId) {
        for (VoiceRoom &room : m_rooms)
            if (room.producers.contains(producerId) && room.producers[producerId].userId == userId) return &room;
        return nullptr;
    }

    QCoro::Task<> join(ServiceRequest r, QString userId) {
        const QJsonObject p = r.payload();
        QString roomId = p.value("room_id").toString();
        const QString conversationId = p.value("conversation_id").toString();
        if (roomId.isEmpty() && conversationId.isEmpty())
            co_return replyError(r, QStringLiteral("conversation_id or room_id is required"), QStringLiteral("VALIDATION_ERROR"));
        if (roomId.isEmpty()) roomId = m_roomOfConversation.value(conversationId);
        if (!roomId.isEmpty() && !m_rooms.contains(roomId))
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
            room.maxParticipants = p.value("max_participants").toInteger(20);
            m_rooms.insert(roomId, room);
            m_roomOfConversation.insert(conversationId, roomId);
            const QJsonObject create{{"roomId", roomId}};
            const QJsonObject caps = co_await driver().request(QStringLiteral("createRoom"), create);
            if (!m_rooms.contains(roomId)) co_return replyError(r, QStringLiteral("room ended"), QStringLiteral("NOT_FOUND"));
            m_rooms[roomId].rtpCapabilities = jsonText(caps.value("rtpCapabilities"));
        }
        // A second join of the same user replaces the first one's transports.
        const QJsonObject request1{{"peerId", peerId(roomId, userId)}};
        if (m_rooms[roomId].members.contains(userId)) co_await driver().request(QStringLiteral("closePeer"), request1);
        VoiceRoom &room = m_rooms[roomId];
        if (!room.members.contains(userId) && room.members.size() >= room.maxParticipants)
            co_return replyError(r, QStringLiteral("room is full"), QStringLiteral("ROOM_FULL"));
        const QJsonObject request2{{"roomId", roomId}, {"peerId", peerId(roomId, userId)}};
        const QJsonObject transports = co_await driver().request(QStringLiteral("createTransports"), request2);
        if (!m_rooms.contains(roomId)) co_return replyError(r, QStringLiteral("room ended"), QStringLiteral("NOT_FOUND"));
        VoiceRoom &live = m_rooms[roomId];
        for (auto it = live.producers.begin(); it != live.producers.end();)
            it = it->userId == userId ? live.producers.erase(it) : std::next(it);
        VoiceMember member{userId, m_service->clock().now(), transports.value("send").toObject().value("id").toString(),
                           transports.value("recv").toObject().value("id").toString(), {}};
        const bool wasMember = live.members.contains(userId);
        live.members.insert(userId, member);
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
            const DevUser *user = m_service->accounts().user(userId);
            pushToRoom(live, userId, QStringLiteral("voice.joined"),
                       QJsonObject{{"room_id", roomId}, {"user_id", userId}, {"username", user ? user->username : QString()}});
        }
    }

    static QString peerId(const QString &roomId, const QString &userId) { return roomId + QLatin1Char(':') + userId; }

    QCoro::Task<> removeMember(QString roomId, QString userId) {
        if (!m_rooms.contains(roomId) || !m_rooms[roomId].members.contains(userId)) co_return;
        VoiceRoom &room = m_rooms[roomId];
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
        for (const QString &id : closed) pushToRoom(room, userId, QStringLiteral("voice.producer_closed"), {{"producer_id", id}});
        pushToRoom(room, userId, QStringLiteral("voice.left"), {{"room_id", roomId}, {"user_id", userId}});
        const bool ended = room.members.isEmpty();
        if (ended) {
            m_roomOfConversation.remove(room.conversationId);
            m_rooms.remove(roomId);
        }
        const QJsonObject request3{{"peerId", peerId(roomId, userId)}};
        co_await driver().request(QStringLiteral("closePeer"), request3);
        const QJsonObject request4{{"roomId", roomId}};
        if (ended) co_await driver().request(QStringLiteral("closeRoom"), request4);
    }

    QCoro::Task<> leave(ServiceRequest r, QString userId) {
        const QString roomId = r.payload().value("room_id").toString();
        if (!memberRoom(roomId, userId)) co_return replyError(r, QStringLiteral("not in this room"), QStringLiteral("NOT_FOUND"));
        co_await removeMember(roomId, userId);
        r.reply(QJsonObject{{"room_ended", !m_rooms.contains(roomId)}});
    }

    QCoro::Task<> connectTransport(ServiceRequest r, QString userId) {
        const QString transportId = r.payload().value("transport_id").toString();
        if (!roomOfTransport(transportId, userId)) co_return replyError(r, QStringLiteral("transport not found"), QStringLiteral("FORBIDDEN"));
        const QJsonObject request5{{"transportId", transportId}, {"dtlsParameters", r.payload().value("dtls_parameters")}};
        co_await driver().request(QStringLiteral("connectTransport"), request5);
        r.reply(QJsonObject{{"success", true}});
    }

    QCoro::Task<> produce(ServiceRequest r, QString userId) {
        const QJsonObject p = r.payload();
        const QString transportId = p.value("transport_id").toString();
        VoiceRoom *room = roomOfTransport(transportId, userId);
        if (!room || room->members[userId].sendTransportId != transportId)
            co_return replyError(r, QStringLiteral("transport not found"), QStringLiteral("FORBIDDEN"));
        const QString roomId = room->id;
        const QJsonObject appData = p.value("app_data").toObject();
        const QJsonObject request6{{"transportId", transportId}, {"kind", p.value("kind")}, {"rtpParameters", p.value("rtp_parameters")}, {"appData", appData}};
        const QJsonObject result = co_await driver().request(QStringLiteral("produce"), request6);
        VoiceRoom *live = memberRoom(roomId, userId);
        if (!live) co_return replyError(r, QStringLiteral("room ended"), QStringLiteral("NOT_FOUND"));
        const VoiceProducer producer{result.value("producerId").toString(), userId, p.value("kind").toString(), false, appData};
        live->producers.insert(producer.id, producer);
        r.reply(QJsonObject{{"producer_id", producer.id}});
        pushToRoom(*live, userId, QStringLiteral("voice.new_producer"), producerJson(roomId, producer));
    }

    QCoro::Task<> consume(ServiceRequest r, QString userId) {
        const QJsonObject p = r.payload();
        const QString transportId = p.value("transport_id").toString();
        VoiceRoom *room = roomOfTransport(transportId, userId);
        if (!room || room->members[userId].recvTransportId != transportId)
            co_return replyError(r, QStringLiteral("transport not found"), QStringLiteral("FORBIDDEN"));
        if (!room->producers.contains(p.value("producer_id").toString()))
            co_return replyError(r, QStringLiteral("producer not found"), QStringLiteral("NOT_FOUND"));
        const QString roomId = room->id;
        const QJsonObject request7{{"transportId", transportId}, {"producerId", p.value("producer_id")}, {"rtpCapabilities", p.value("rtp_capabilities")}};
        const QJsonObject result = co_await driver().request(QStringLiteral("consume"), request7);
        if (VoiceRoom *live = memberRoom(roomId, userId)) live->members[userId].consumerIds.insert(result.value("consumerId").toString());
        r.reply(QJsonObject{{"consumer_id", result.value("consumerId")},
                            {"producer_id", result.value("producerId")},
                            {"kind", result.value("kind")},
                            {"rtp_parameters", result.value("rtpParameters")}});
    }

    QCoro::Task<> resumeConsumer(ServiceRequest r, QString userId) {
        const QString consumerId = r.payload().value("consumer_id").toString();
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
        const QJsonObject request9{{"producerId", producerId}};
        // Named, not a conditional inside the co_await: GCC 12 destroys such a temporary twice.
        const QString command = paused ? QStringLiteral("pauseProducer") : QStringLiteral("resumeProducer");
        co_await driver().request(command, request9);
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
        pushToRoom(*room, userId, QStringLiteral("voice.producer_closed"), {{"room_id", room->id}, {"producer_id", producerId}});
        const QJsonObject request10{{"producerId", producerId}};
        co_await driver().request(QStringLiteral("closeProducer"), request10);
        r.reply(QJsonObject{{"success", true}});
    }

    QCoro::Task<> updateMetadata(ServiceRequest r, QString userId) {
        const QString producerId = r.payload().value("producer_id").toString();
        VoiceRoom *room = roomOfOwnProducer(producerId, userId);
        if (!room) co_return replyError(r, QStringLiteral("producer not found"), QStringLiteral("FORBIDDEN"));
        QJsonObject data = room->producers[producerId].appData;
        const QJsonObject update = r.payload().value("app_data").toObject();
        for (auto it = update.begin(); it != update.end(); ++it) data.insert(it.key(), it.value());
        room->producers[producerId].appData = data;
        r.reply(QJsonObject{{"success", true}});
        pushToRoom(*room, userId, QStringLiteral("voice.producer_metadata_updated"), {{"producer_id", producerId}, {"app_data", update}});
        co_return;
    }

    DevService *m_service = nullptr;
    std::unique_ptr<SfuDriver> m_driver;
    QMap<QString, VoiceRoom> m_rooms;
    QHash<QString, QString> m_roomOfConversation;
};

} // namespace

std::unique_ptr<ServiceFamily> makeVoiceFamily() { return std::make_unique<VoiceFamily>(); }

} // namespace vintorra::devservice
