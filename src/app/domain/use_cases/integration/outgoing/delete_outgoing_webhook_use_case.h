/*
 * Declares a coroutine that deletes one webhook, named by its own id and its space's, and reports
 * only success or failure.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

namespace vintorra {

// Deletes an outgoing webhook.
class DeleteOutgoingWebhookUseCase {
public:
    explicit DeleteOutgoingWebhookUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString webhookId, QString spaceId);

private:
    // Borrowed; must outlive any running execute.
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
