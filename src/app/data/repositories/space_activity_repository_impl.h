#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/space_activity_repository.h"

namespace vintorra {

class WebSocketClient;

class SpaceActivityRepositoryImpl : public SpaceActivityRepository {
public:
    SpaceActivityRepositoryImpl(WebSocketClient &client, ApiConfig config);
    // Failures (transport, a service error, a reply of the wrong shape) are logged and passed on.
    QCoro::Task<QList<SpaceActivitySummary>> getActivitySummary() override;

private:
    WebSocketClient &m_client;
    ApiConfig m_config;
};

} // namespace vintorra
