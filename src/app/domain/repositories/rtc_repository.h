/*
 * Declares voice room operations as pure virtual coroutines, so callers depend on this contract
 * and not on how requests are sent. Ids tie the calls together: a transport id serves
 * connectTransport, produce and consume, and the producer id that produce returns is what the
 * pause, resume, metadata and close calls take. The interface stores none of them, so the caller
 * has to keep them. Some replies arrive as typed entities, others as raw JSON whose fields the
 * caller must read.
 */
#pragma once

#include "domain/entities/guest_invite_link.h"
#include "domain/entities/moderation_action.h"
#include "domain/entities/rtc_room.h"
#include "domain/entities/voice_sync_snapshot.h"
#include "domain/entities/waiting_guest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The voice commands of the service: calls, voice channels, guests and moderation. Each operation
// is one request and one reply; failures are kinds of ApiException.
class RtcRepository {
public:
    virtual ~RtcRepository() = default;

    // "voice.join" for a conversation (a direct call also names the callee, the space and a limit).
    virtual QCoro::Task<QJsonObject> createRoom(std::optional<QString> conversationId,
                                                std::optional<QString> targetUserId = std::nullopt,
                                                std::optional<QString> spaceId = std::nullopt,
                                                std::optional<qint64> maxParticipants = std::nullopt) = 0;
    // Arguments are passed by value, here and in the other operations, because a coroutine keeps
    // its own copy in its frame; a reference could dangle once the call suspends.
    virtual QCoro::Task<QJsonObject> joinRoom(QString roomId) = 0;
    virtual QCoro::Task<QJsonObject> leaveRoom(QString roomId) = 0;
    virtual QCoro::Task<RtcRoom> getRoomState(QString roomId) = 0;
    virtual QCoro::Task<QJsonArray> listParticipants(QString roomId) = 0;
    virtual QCoro::Task<> connectTransport(QString roomId, QString transportId, QJsonObject dtlsParameters) = 0;
    // The producer id the service assigned; empty when the reply names none.
    virtual QCoro::Task<QString> produce(QString roomId, QString transportId, QString kind, QJsonObject rtpParameters,
                                         std::optional<QJsonObject> appData = std::nullopt) = 0;
    virtual QCoro::Task<QJsonObject> consume(QString roomId, QString transportId, QString producerId,
                                             QJsonObject rtpCapabilities) = 0;
    virtual QCoro::Task<> resumeConsumer(QString consumerId) = 0;
    virtual QCoro::Task<> resumeProducer(QString producerId) = 0;
    virtual QCoro::Task<> pauseProducer(QString producerId) = 0;
    // Closing needs the room id as well, while pausing and resuming name the producer alone.
    virtual QCoro::Task<> closeProducer(QString roomId, QString producerId) = 0;
    virtual QCoro::Task<> updateProducerMetadata(QString producerId, QJsonObject appData) = 0;
    // Only the label may be absent; the use limit and lifetime have no defaults, so each caller
    // must choose them.
    virtual QCoro::Task<QJsonObject> generateInviteLink(QString roomId, GuestPermissions permissions,
                                                        std::optional<QString> label, qint64 maxUses,
                                                        qint64 ttlMinutes) = 0;
    virtual QCoro::Task<QJsonArray> listInviteLinks(QString roomId) = 0;
    // Takes the invite's token and no room id, unlike the listing above.
    virtual QCoro::Task<> revokeInviteLink(QString inviteToken) = 0;
    virtual QCoro::Task<QList<WaitingGuest>> listWaitingGuests(QString roomId) = 0;
    virtual QCoro::Task<QJsonObject> admitGuest(QString roomId, QString guestId) = 0;
    virtual QCoro::Task<> rejectGuest(QString roomId, QString guestId) = 0;
    virtual QCoro::Task<QJsonObject> applyModeration(QString roomId, QString targetUserId, ModerationAction action) = 0;
    // Keyed by space, not by room.
    virtual QCoro::Task<VoiceSyncSnapshot> voiceSync(QString spaceId) = 0;
};

} // namespace vintorra
