#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/space_activity_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;

class SpaceActivityRepositoryImpl : public SpaceActivityRepository {
public:
    SpaceActivityRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);
    // Failures (transport, a service error, a reply of the wrong shape) are logged and passed on.
    QCoro::Task<QList<SpaceActivitySummary>> getActivitySummary() override;

private:
    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
