#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_bot_repository.h"

namespace vintorra {

// The bots of a space, in the service's order.
class ListBotsUseCase {
public:
    explicit ListBotsUseCase(IntegrationBotRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<BotAccount>>> execute(QString spaceId);

private:
    IntegrationBotRepository &m_repository;
};

} // namespace vintorra
