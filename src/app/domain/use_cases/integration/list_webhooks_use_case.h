/*
 * Declares a coroutine that reads a space's webhooks through a repository it borrows.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

namespace vintorra {

// The incoming webhooks of a space.
class ListWebhooksUseCase {
public:
    explicit ListWebhooksUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<Webhook>>> execute(QString spaceId);

private:
    // Not owned: the repository must outlive this object and any running execute.
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
