#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

namespace vintorra {

// The latest 50 deliveries of an outgoing webhook with their bodies; the filter is "all",
// "success" or "failed".
class ListOutgoingDeliveriesUseCase {
public:
    explicit ListOutgoingDeliveriesUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<OutgoingWebhookDelivery>>> execute(QString webhookId, QString filter, QString spaceId);

private:
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
