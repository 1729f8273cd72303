#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

#include <variant>

namespace vintorra {

// Updates an incoming webhook with what is given; only a given name is checked.
class UpdateWebhookUseCase {
public:
    explicit UpdateWebhookUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<Webhook>> execute(WebhookChanges changes);

    static std::variant<WebhookChanges, ValidationException> prepare(WebhookChanges changes);

private:
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
