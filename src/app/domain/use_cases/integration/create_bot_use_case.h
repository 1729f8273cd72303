#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_bot_repository.h"

namespace vintorra {

// Creates a bot: validates the draft (the first failing rule wins, nothing is sent), drops the
// delivery settings a mode does not use, and sends the trimmed values.
class CreateBotUseCase {
public:
    explicit CreateBotUseCase(IntegrationBotRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<BotCreationResult>> execute(BotDraft draft);

    // The draft as it is sent, or the rule it breaks.
    static std::variant<BotDraft, ValidationException> prepare(BotDraft draft);

private:
    IntegrationBotRepository &m_repository;
};

} // namespace vintorra
