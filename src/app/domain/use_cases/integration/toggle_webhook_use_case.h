#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

namespace vintorra {

// Switches an incoming webhook on or off.
class ToggleWebhookUseCase {
public:
    explicit ToggleWebhookUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<Webhook>> execute(QString webhookId, bool isActive, QString spaceId);

private:
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
