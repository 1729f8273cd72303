#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

#include <variant>

namespace vintorra {

// Creates an incoming webhook: a name of 1 … 80 characters, a channel, an icon address with a
// scheme when one is given.
class CreateWebhookUseCase {
public:
    explicit CreateWebhookUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<WebhookCreationResult>> execute(WebhookDraft draft);

    static std::variant<WebhookDraft, ValidationException> prepare(WebhookDraft draft);

private:
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
