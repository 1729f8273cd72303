#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

#include <variant>

namespace vintorra {

// Updates an outgoing webhook with what is given; only given values are checked, and the mode is
// not forced to `all` (unlike create).
class UpdateOutgoingWebhookUseCase {
public:
    explicit UpdateOutgoingWebhookUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<OutgoingWebhook>> execute(OutgoingWebhookChanges changes);

    static std::variant<OutgoingWebhookChanges, ValidationException> prepare(OutgoingWebhookChanges changes);

private:
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
