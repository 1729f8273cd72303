#pragma once

#include "domain/entities/integration/bot_account.h"
#include "domain/entities/slash_command.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The bots of a space ("integration.bot." requests) and the commands a conversation offers. Each
// operation fails with a kind of ApiException.
class IntegrationBotRepository {
public:
    virtual ~IntegrationBotRepository() = default;
    // The commands of the space's bots and the service's own, in the service's order.
    virtual QCoro::Task<QList<SlashCommand>> listCommands(QString spaceId, QString conversationId) = 0;

    virtual QCoro::Task<QList<BotAccount>> listBots(QString spaceId) = 0;
    virtual QCoro::Task<BotCreationResult> createBot(BotDraft draft) = 0;
    virtual QCoro::Task<BotAccount> updateBot(BotChanges changes) = 0;
    virtual QCoro::Task<> deleteBot(QString botId, QString spaceId) = 0;
    virtual QCoro::Task<BotTokenRegenerationResult> regenerateToken(QString botId, QString spaceId) = 0;
    virtual QCoro::Task<> inviteBotToConversation(QString botId, QString conversationId, QString spaceId) = 0;
};

} // namespace vintorra
