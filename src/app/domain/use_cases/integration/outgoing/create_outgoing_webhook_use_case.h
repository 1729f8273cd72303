#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

#include <variant>

namespace vintorra {

// Creates an outgoing webhook. A trigger is checked only when a chosen event takes one; otherwise
// the webhook is sent with mode `all`, whatever the form held. Without context the size sent is 0.
class CreateOutgoingWebhookUseCase {
public:
    explicit CreateOutgoingWebhookUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<OutgoingWebhookCreationResult>> execute(OutgoingWebhookDraft draft);

    static std::variant<OutgoingWebhookDraft, ValidationException> prepare(OutgoingWebhookDraft draft);

private:
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
