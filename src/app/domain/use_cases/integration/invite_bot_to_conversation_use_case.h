#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_bot_repository.h"

namespace vintorra {

// Adds a bot to a conversation of its space. Empty ids are refused before any request.
class InviteBotToConversationUseCase {
public:
    explicit InviteBotToConversationUseCase(IntegrationBotRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString botId, QString conversationId, QString spaceId);

private:
    IntegrationBotRepository &m_repository;
};

} // namespace vintorra
