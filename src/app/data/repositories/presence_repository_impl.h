#pragma once

#include "domain/repositories/presence_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;
struct ApiConfig;

// "presence.get_multiple" (at most 100 ids a request, one chunk after the other),
// "presence.update_last_seen" and "user.focus.set" over the WebSocket client.
class PresenceRepositoryImpl final : public PresenceRepository {
public:
    static constexpr int kMaxIdsPerRequest = 100;

    PresenceRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<QList<UserPresence>> getMultiplePresences(QStringList userIds) override;
    QCoro::Task<> updateLastSeen() override;
    QCoro::Task<> setFocusState(bool focused) override;

private:
    WebSocketClient &m_client;
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
