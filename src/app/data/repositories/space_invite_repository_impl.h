#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/space_invite_repository.h"

#include <functional>

namespace vintorra {

class ApiLogger;
class Clock;
class WebSocketClient;

// The invite and join-request requests over the WebSocket client, and the invite preview over
// HTTP (InvitePreviewRequest). Keeps no state between calls.
class SpaceInviteRepositoryImpl : public SpaceInviteRepository {
public:
    SpaceInviteRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger, Clock &clock);

    QCoro::Task<QList<PendingInvitation>> getPendingInvitations() override;
    QCoro::Task<QString> inviteMember(QString spaceId, QString email) override;
    QCoro::Task<QList<SpaceInviteLink>> listInviteLinks(QString spaceId, QString status, qint64 limit) override;
    QCoro::Task<GenerateSpaceInviteLinkResult> generateInviteLink(InviteLinkSettings settings) override;
    QCoro::Task<std::optional<SpaceInviteLink>> revokeInviteLink(QString spaceId, QString linkId) override;
    QCoro::Task<std::optional<SpaceInviteLink>> updateInviteLink(InviteLinkChange change) override;
    QCoro::Task<bool> updateAllowInviteLinks(QString spaceId, bool allow) override;
    QCoro::Task<SpaceJoinRequestsPage> listJoinRequests(QString spaceId, QString status, qint64 limit,
                                                        std::optional<QString> cursor) override;
    QCoro::Task<std::optional<SpaceJoinRequest>> approveJoinRequest(QString spaceId, QString requestId) override;
    QCoro::Task<std::optional<SpaceJoinRequest>> rejectJoinRequest(QString spaceId, QString requestId) override;
    QCoro::Task<BulkApproveJoinRequestsResult> bulkApproveJoinRequests(QString spaceId, QStringList requestIds) override;
    QCoro::Task<SpaceInviteJoinResult> joinInviteLink(QString token) override;
    QCoro::Task<SpaceInviteJoinResult> requestInviteJoin(QString token) override;
    QCoro::Task<std::optional<SpaceJoinRequest>> cancelInviteJoinRequest(QString requestId) override;
    QCoro::Task<SpaceInvitePreview> previewInviteLink(QString token) override;

    // The error of an invite-link or join-request reply as the exception it raises (none when the
    // payload carries no error). `phrase` names the operation in permission messages.
    [[noreturn]] static void throwInviteLinkError(const QString &error, const QString &phrase);

private:
    // Sends one request of the invite-link family, checks its error and returns its payload
    // (empty when absent). Failures other than ApiException become "<failure><error>", logged.
    QCoro::Task<QJsonObject> sendLinkRequest(QString type, QJsonObject payload, QString phrase, QString failure);
    // Runs a reader over a payload; a failure of shape becomes "<failure><error>", logged.
    template <typename T>
    T readReply(const QString &failure, const std::function<T()> &read) const;

    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
    Clock &m_clock;
};

} // namespace vintorra
