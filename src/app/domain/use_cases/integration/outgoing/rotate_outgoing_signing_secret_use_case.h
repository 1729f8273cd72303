/*
 * Declares a coroutine that rotates one webhook's signing secret and hands the rotation result
 * back to the caller, storing none of it here.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

namespace vintorra {

// Replaces an outgoing webhook's signing secret.
class RotateOutgoingSigningSecretUseCase {
public:
    explicit RotateOutgoingSigningSecretUseCase(IntegrationOutgoingWebhookRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<OutgoingWebhookRotationResult>> execute(QString webhookId, QString spaceId);

private:
    // Borrowed; must outlive a pending rotation.
    IntegrationOutgoingWebhookRepository &m_repository;
};

} // namespace vintorra
