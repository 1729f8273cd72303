#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_bot_repository.h"

namespace vintorra {

// Deletes a bot; its token stops working.
class DeleteBotUseCase {
public:
    explicit DeleteBotUseCase(IntegrationBotRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString botId, QString spaceId);

private:
    IntegrationBotRepository &m_repository;
};

} // namespace vintorra
