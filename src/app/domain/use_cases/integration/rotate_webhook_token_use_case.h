#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

namespace vintorra {

// Replaces an incoming webhook's token (and so its address).
class RotateWebhookTokenUseCase {
public:
    explicit RotateWebhookTokenUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<WebhookTokenRotationResult>> execute(QString webhookId, QString spaceId);

private:
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
