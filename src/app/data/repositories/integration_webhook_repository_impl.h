/*
 * Declares the incoming webhook calls as coroutines over one shared request helper. Arguments are
 * taken by value because a coroutine may still need them after the caller's own variables are
 * gone. The repository itself must stay alive until its tasks end, since their bodies use the
 * helper member after they resume.
 */
#pragma once

#include "data/repositories/integration_requests.h"
#include "domain/repositories/integration_webhook_repository.h"

namespace vintorra {

// The "integration.webhook." requests under the integration request convention (IntegrationRequests,
// source "integration.webhook"). Keeps no state.
class IntegrationWebhookRepositoryImpl final : public IntegrationWebhookRepository {
public:
    // All three references are stored in m_requests and must outlive this object.
    IntegrationWebhookRepositoryImpl(WebSocketClient &client, const ApiConfig &config, const ApiLogger &logger);

    QCoro::Task<QList<Webhook>> listWebhooks(QString spaceId) override;
    QCoro::Task<WebhookCreationResult> createWebhook(WebhookDraft draft) override;
    QCoro::Task<Webhook> updateWebhook(WebhookChanges changes) override;
    QCoro::Task<Webhook> toggleWebhook(QString webhookId, bool isActive, QString spaceId) override;
    QCoro::Task<> deleteWebhook(QString webhookId, QString spaceId) override;
    QCoro::Task<WebhookTokenRotationResult> rotateToken(QString webhookId, QString spaceId) override;
    QCoro::Task<WebhookTestResult> testWebhook(QString webhookId, QString spaceId) override;
    QCoro::Task<QList<WebhookDeliveryLog>> getDeliveryLogs(QString webhookId, QString filter, QString spaceId) override;

    // Static and free of any request, so the JSON can be built and compared on its own.
    static QJsonObject createPayload(const WebhookDraft &draft);
    // The ids are present in each result; other keys appear only for fields that hold a value.
    static QJsonObject updatePayload(const WebhookChanges &changes);

private:
    IntegrationRequests m_requests;
};

} // namespace vintorra
