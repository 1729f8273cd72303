#pragma once

#include "data/repositories/integration_requests.h"
#include "domain/repositories/integration_bot_repository.h"

namespace vintorra {

class ApiLogger;
class WebSocketClient;
struct ApiConfig;

// The "integration.bot." requests and the command list, under the integration request convention
// (IntegrationRequests, source "integration.bot"). Keeps no state.
class IntegrationBotRepositoryImpl final : public IntegrationBotRepository {
public:
    IntegrationBotRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<QList<SlashCommand>> listCommands(QString spaceId, QString conversationId) override;
    QCoro::Task<QList<BotAccount>> listBots(QString spaceId) override;
    QCoro::Task<BotCreationResult> createBot(BotDraft draft) override;
    QCoro::Task<BotAccount> updateBot(BotChanges changes) override;
    QCoro::Task<> deleteBot(QString botId, QString spaceId) override;
    QCoro::Task<BotTokenRegenerationResult> regenerateToken(QString botId, QString spaceId) override;
    QCoro::Task<> inviteBotToConversation(QString botId, QString conversationId, QString spaceId) override;

    // The payloads, apart so their keys and clearing rules can be read without a request.
    static QJsonObject createPayload(const BotDraft &draft);
    static QJsonObject updatePayload(const BotChanges &changes);

private:
    IntegrationRequests m_requests;
};

} // namespace vintorra
