/*
 * Declares the outgoing webhook calls as coroutines that end in typed results or an exception.
 * Arguments come by value, so each coroutine frame owns its copies while it is suspended. The one
 * member keeps the client, config and logger by reference, so all three must outlive this object.
 */
#pragma once

#include "data/repositories/integration_requests.h"
#include "domain/repositories/integration_outgoing_webhook_repository.h"

namespace vintorra {

// The "integration.outgoing." requests under the integration request convention
// (IntegrationRequests, source "integration.outgoing"). The test send keeps the endpoint's
// "error" as part of its result. Keeps no state.
class IntegrationOutgoingWebhookRepositoryImpl final : public IntegrationOutgoingWebhookRepository {
public:
    IntegrationOutgoingWebhookRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<QList<OutgoingWebhook>> listOutgoingWebhooks(QString spaceId) override;
    QCoro::Task<OutgoingWebhook> getOutgoingWebhook(QString webhookId, QString spaceId) override;
    QCoro::Task<OutgoingWebhookCreationResult> createOutgoingWebhook(OutgoingWebhookDraft draft) override;
    QCoro::Task<OutgoingWebhook> updateOutgoingWebhook(OutgoingWebhookChanges changes) override;
    QCoro::Task<> deleteOutgoingWebhook(QString webhookId, QString spaceId) override;
    QCoro::Task<OutgoingWebhookRotationResult> rotateSigningSecret(QString webhookId, QString spaceId) override;
    QCoro::Task<OutgoingWebhookTestResult> testOutgoingWebhook(QString webhookId, QString spaceId) override;
    QCoro::Task<QList<OutgoingWebhookDelivery>> listDeliveries(QString webhookId, QString filter, qint64 limit,
                                                               bool includePayload, QString spaceId) override;

    // Static, so a request body can be built from a draft alone, with no client at hand.
    static QJsonObject createPayload(const OutgoingWebhookDraft &draft);
    // Takes only the changes, not the webhook's present state.
    static QJsonObject updatePayload(const OutgoingWebhookChanges &changes);

private:
    // Tasks still running use this member, so the repository must not be destroyed before they
    // end.
    IntegrationRequests m_requests;
};

} // namespace vintorra
