#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_bot_repository.h"

#include <variant>

namespace vintorra {

// Updates a bot. Texts are always sent; delivery settings only as given. A named mode decides which
// settings it keeps (none clears them); without a mode, only a given webhook address is checked.
class UpdateBotUseCase {
public:
    explicit UpdateBotUseCase(IntegrationBotRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<BotAccount>> execute(BotChanges changes);

    static std::variant<BotChanges, ValidationException> prepare(BotChanges changes);

private:
    IntegrationBotRepository &m_repository;
};

} // namespace vintorra
