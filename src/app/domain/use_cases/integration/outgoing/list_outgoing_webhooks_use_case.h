/*
 * Declares a coroutine that reads a space's outgoing webhooks through a borrowed repository,
 * without caching the list.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

namespace vintorra {

// The outgoing webhooks of a space.
class ListOutgoingWebhooksUseCase {
public:
    explicit ListOutgoingWebhooksUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<OutgoingWebhook>>> execute(QString spaceId);

private:
    // A reference, so the repository must outlive this object.
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
