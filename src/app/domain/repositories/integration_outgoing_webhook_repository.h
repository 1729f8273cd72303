#pragma once

#include "domain/entities/integration/outgoing_webhook.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The outgoing webhooks of a space ("integration.outgoing." requests). Each operation fails with a
// kind of ApiException; the test send reports the endpoint's error as part of its result.
class IntegrationOutgoingWebhookRepository {
public:
    virtual ~IntegrationOutgoingWebhookRepository() = default;
    virtual QCoro::Task<QList<OutgoingWebhook>> listOutgoingWebhooks(QString spaceId) = 0;
    virtual QCoro::Task<OutgoingWebhook> getOutgoingWebhook(QString webhookId, QString spaceId) = 0;
    virtual QCoro::Task<OutgoingWebhookCreationResult> createOutgoingWebhook(OutgoingWebhookDraft draft) = 0;
    virtual QCoro::Task<OutgoingWebhook> updateOutgoingWebhook(OutgoingWebhookChanges changes) = 0;
    virtual QCoro::Task<> deleteOutgoingWebhook(QString webhookId, QString spaceId) = 0;
    virtual QCoro::Task<OutgoingWebhookRotationResult> rotateSigningSecret(QString webhookId, QString spaceId) = 0;
    virtual QCoro::Task<OutgoingWebhookTestResult> testOutgoingWebhook(QString webhookId, QString spaceId) = 0;
    virtual QCoro::Task<QList<OutgoingWebhookDelivery>> listDeliveries(QString webhookId, QString filter, qint64 limit,
                                                                       bool includePayload, QString spaceId) = 0;
};

} // namespace vintorra
