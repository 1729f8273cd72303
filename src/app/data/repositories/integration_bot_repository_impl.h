#pragma once

#include "domain/repositories/integration_bot_repository.h"

#include <QJsonObject>

namespace vintorra {

class ApiLogger;
class WebSocketClient;
struct ApiConfig;

// The "integration." requests of bots over the WebSocket client, with the configured request
// time-out. A reply without a "payload" object fails with "Empty payload from <method>"; a payload
// with a non-blank "error" fails with that text (logged as "<method> error: <text>"). Kinds of
// ApiException pass unchanged; anything else (a reply of unexpected JSON types) is logged as
// "Failed to <operation>" and raised as a NetworkException. Keeps no state.
class IntegrationBotRepositoryImpl final : public IntegrationBotRepository {
public:
    IntegrationBotRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<QList<SlashCommand>> listCommands(QString spaceId, QString conversationId) override;

private:
    // Sends one request and gives its checked payload.
    QCoro::Task<QJsonObject> request(QString method, QJsonObject payload);
    void checkError(const QString &method, const QJsonObject &payload) const;

    WebSocketClient &m_client;
    const ApiConfig &m_config;
    const ApiLogger &m_logger;
};

} // namespace vintorra
