#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;

// The space, member and tag requests over the WebSocket client. Keeps no state: every call is one
// independent request that waits up to the configured request time-out.
class SpaceRepositoryImpl : public SpaceRepository {
public:
    SpaceRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);

    QCoro::Task<QList<Space>> loadSpaces() override;
    QCoro::Task<Space> createSpace(QString name, QString description) override;
    QCoro::Task<Space> updateSpace(SpaceUpdate update) override;
    QCoro::Task<QList<SpaceMember>> getSpaceMembers(SpaceMembersQuery query) override;

    QCoro::Task<SpaceTagsData> getSpaceTags(QString spaceId) override;
    QCoro::Task<SpaceTagAssignmentsData> getSpaceTagAssignments(QString spaceId,
                                                                std::optional<QStringList> memberUserIds) override;
    QCoro::Task<SpacePermissionsCatalog> getSpacePermissionsCatalog(QString spaceId) override;
    QCoro::Task<std::optional<SpaceTag>> manageSpaceTag(QString spaceId, SpaceTagManageRequest request) override;

    // The "space.tag.manage" payload for one request (values unchanged; empty target ids dropped).
    static QJsonObject tagManagePayload(const QString &spaceId, const SpaceTagManageRequest &request);

private:
    // Sends a tag-family request and returns its payload object (empty when absent or null).
    QCoro::Task<QJsonObject> sendTagRequest(QString type, QJsonObject payload, bool manage);

    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
