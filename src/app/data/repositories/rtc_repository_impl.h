#pragma once

#include "domain/repositories/rtc_repository.h"

#include <optional>

namespace vintorra {

class ApiException;
class ApiLogger;
class Clock;
class WebSocketClient;
struct ApiConfig;

// The voice commands over the WebSocket client. Keeps no state: every operation is one request
// (with the configured request time-out) and its reply.
//
// Error replies come in three dialects: "error" (with an optional "code"), "grpc_code" (with an
// optional "grpc_error"), and, for "voice.sync" alone, "error"/"code" compared as sent. A reply
// that names an already running room ("BUSY", "ROOM_EXISTS", "BUSY:<room id>", or "Room already
// exists in this conversation") is a success the caller joins.
class RtcRepositoryImpl final : public RtcRepository {
public:
    static constexpr qint64 kParticipantsLimit = 200;

    RtcRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger,
                      const Clock *clock = nullptr);

    QCoro::Task<QJsonObject> createRoom(std::optional<QString> conversationId,
                                        std::optional<QString> targetUserId = std::nullopt,
                                        std::optional<QString> spaceId = std::nullopt,
                                        std::optional<qint64> maxParticipants = std::nullopt) override;
    QCoro::Task<QJsonObject> joinRoom(QString roomId) override;
    QCoro::Task<QJsonObject> leaveRoom(QString roomId) override;
    QCoro::Task<RtcRoom> getRoomState(QString roomId) override;
    QCoro::Task<QJsonArray> listParticipants(QString roomId) override;
    QCoro::Task<> connectTransport(QString roomId, QString transportId, QJsonObject dtlsParameters) override;
    QCoro::Task<QString> produce(QString roomId, QString transportId, QString kind, QJsonObject rtpParameters,
                                 std::optional<QJsonObject> appData = std::nullopt) override;
    QCoro::Task<QJsonObject> consume(QString roomId, QString transportId, QString producerId,
                                     QJsonObject rtpCapabilities) override;
    QCoro::Task<> resumeConsumer(QString consumerId) override;
    QCoro::Task<> resumeProducer(QString producerId) override;
    QCoro::Task<> pauseProducer(QString producerId) override;
    QCoro::Task<> closeProducer(QString roomId, QString producerId) override;
    QCoro::Task<> updateProducerMetadata(QString producerId, QJsonObject appData) override;
    QCoro::Task<QJsonObject> generateInviteLink(QString roomId, GuestPermissions permissions,
                                                std::optional<QString> label, qint64 maxUses,
                                                qint64 ttlMinutes) override;
    QCoro::Task<QJsonArray> listInviteLinks(QString roomId) override;
    QCoro::Task<> revokeInviteLink(QString inviteToken) override;
    QCoro::Task<QList<WaitingGuest>> listWaitingGuests(QString roomId) override;
    QCoro::Task<QJsonObject> admitGuest(QString roomId, QString guestId) override;
    QCoro::Task<> rejectGuest(QString roomId, QString guestId) override;
    QCoro::Task<QJsonObject> applyModeration(QString roomId, QString targetUserId, ModerationAction action) override;
    QCoro::Task<VoiceSyncSnapshot> voiceSync(QString spaceId) override;

    // A PermissionException for the codes PERMISSION_DENIED, FORBIDDEN and UNAUTHORIZED (trimmed,
    // any case); none for any other code. An empty message takes the code as received.
    static std::optional<std::shared_ptr<const ApiException>> mapVoiceCommandError(const std::optional<QString> &code,
                                                                                   const QString &message);

private:
    QCoro::Task<QJsonObject> sendCommand(QString method, QJsonObject payload);

    WebSocketClient &m_client;
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
    const Clock *m_clock;
};

} // namespace vintorra
