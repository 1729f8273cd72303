/*
 * Declares a coroutine that asks a borrowed repository for one webhook; nothing is kept between
 * calls.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

namespace vintorra {

// One outgoing webhook, fresh from the service.
class GetOutgoingWebhookUseCase {
public:
    explicit GetOutgoingWebhookUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<OutgoingWebhook>> execute(QString webhookId, QString spaceId);

private:
    // Must stay alive until every execute started here has finished.
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
