#pragma once

#include "domain/entities/integration/webhook.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The incoming webhooks of a space ("integration.webhook." requests). Each operation fails with a
// kind of ApiException.
class IntegrationWebhookRepository {
public:
    virtual ~IntegrationWebhookRepository() = default;
    virtual QCoro::Task<QList<Webhook>> listWebhooks(QString spaceId) = 0;
    virtual QCoro::Task<WebhookCreationResult> createWebhook(WebhookDraft draft) = 0;
    virtual QCoro::Task<Webhook> updateWebhook(WebhookChanges changes) = 0;
    virtual QCoro::Task<Webhook> toggleWebhook(QString webhookId, bool isActive, QString spaceId) = 0;
    virtual QCoro::Task<> deleteWebhook(QString webhookId, QString spaceId) = 0;
    virtual QCoro::Task<WebhookTokenRotationResult> rotateToken(QString webhookId, QString spaceId) = 0;
    virtual QCoro::Task<WebhookTestResult> testWebhook(QString webhookId, QString spaceId) = 0;
    // `filter` is passed on unchanged ("all", "success", "failed").
    virtual QCoro::Task<QList<WebhookDeliveryLog>> getDeliveryLogs(QString webhookId, QString filter, QString spaceId) = 0;
};

} // namespace vintorra
