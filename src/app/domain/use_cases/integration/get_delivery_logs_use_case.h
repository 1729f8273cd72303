#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_webhook_repository.h"

namespace vintorra {

// The delivery log of an incoming webhook ("all", "success" or "failed").
class GetDeliveryLogsUseCase {
public:
    explicit GetDeliveryLogsUseCase(IntegrationWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<WebhookDeliveryLog>>> execute(QString webhookId, QString filter, QString spaceId);

private:
    IntegrationWebhookRepository &m_repository;
};

} // namespace vintorra
