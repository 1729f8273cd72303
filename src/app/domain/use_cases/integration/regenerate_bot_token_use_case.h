#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_bot_repository.h"

namespace vintorra {

// Issues a new token for a bot; the old one stops working.
class RegenerateBotTokenUseCase {
public:
    explicit RegenerateBotTokenUseCase(IntegrationBotRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<BotTokenRegenerationResult>> execute(QString botId, QString spaceId);

private:
    IntegrationBotRepository &m_repository;
};

} // namespace vintorra
