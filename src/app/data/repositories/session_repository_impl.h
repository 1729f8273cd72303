#pragma once

#include "core/config/api_config.h"
#include "domain/repositories/session_repository.h"

#include <optional>

namespace vintorra {

class ApiLogger;
class WebSocketClient;

class SessionRepositoryImpl final : public SessionRepository {
public:
    SessionRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger);

    QCoro::Task<QList<Session>> listSessions() override;
    QCoro::Task<bool> revokeSession(QString sessionId) override;
    QCoro::Task<qint64> revokeAllExceptCurrent() override;

private:
    // The reply's payload (an empty object when absent), after a non-empty "error" text was thrown.
    QCoro::Task<QJsonObject> request(QString type, std::optional<QJsonObject> payload);
    [[noreturn]] void wrap(const QString &prefix, std::exception_ptr failure) const;

    WebSocketClient &m_client;
    ApiConfig m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
