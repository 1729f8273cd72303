#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

namespace vintorra {

// Sends a test delivery; the endpoint's answer, failed or not, is the result.
class TestOutgoingWebhookUseCase {
public:
    explicit TestOutgoingWebhookUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<OutgoingWebhookTestResult>> execute(QString webhookId, QString spaceId);

private:
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
