#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

namespace vintorra {

// Posts a test message through an incoming webhook.
class TestWebhookUseCase {
public:
    explicit TestWebhookUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<WebhookTestResult>> execute(QString webhookId, QString spaceId);

private:
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
