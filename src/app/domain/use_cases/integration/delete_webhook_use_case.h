/*
 * Declares webhook deletion as an awaitable Result over a repository held by reference, which must
 * stay alive while the task runs.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

namespace vintorra {

// Deletes an incoming webhook.
class DeleteWebhookUseCase {
public:
    explicit DeleteWebhookUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(QString webhookId, QString spaceId);

private:
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
