#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/user_space_tags_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;

// "user.space_tags" over the WebSocket client, with the user family's error classification.
class UserSpaceTagsRepositoryImpl : public UserSpaceTagsRepository {
public:
    UserSpaceTagsRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);
    QCoro::Task<UserSpaceTagsData> getUserSpaceTags(QString spaceId, QString userId) override;

    // Turns an "error" text of a user request into the failure it stands for and throws it.
    [[noreturn]] static void throwUserError(const QString &error);

private:
    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
