#pragma once

#include "domain/entities/integration/webhook.h"
#include "presentation/providers/integrations/integration_state_provider.h"

#include <optional>

namespace vintorra {

class CreateWebhookUseCase;
class DeleteWebhookUseCase;
class GetDeliveryLogsUseCase;
class IntegrationFrameDecoder;
class ListWebhooksUseCase;
class RotateWebhookTokenUseCase;
class TestWebhookUseCase;
class ToggleWebhookUseCase;
class UpdateWebhookUseCase;

struct WebhookUseCases {
    ListWebhooksUseCase &list;
    CreateWebhookUseCase &create;
    UpdateWebhookUseCase &update;
    ToggleWebhookUseCase &toggle;
    DeleteWebhookUseCase &remove;
    RotateWebhookTokenUseCase &rotateToken;
    TestWebhookUseCase &test;
    GetDeliveryLogsUseCase &deliveryLogs;
};

// The incoming webhooks of the space whose integrations were opened last, kept in step with the
// service's webhook events (IntegrationStateProvider's rules). Its own ways: enabling or disabling
// leaves an earlier error in place until it fails itself; a test send runs on its own busy flag; a
// changed webhook that is not listed is not added. The posting address and signing secret go to
// the caller of create and rotation only.
class IntegrationWebhooksProvider : public vintorra::IntegrationStateProvider {
    Q_OBJECT

public:
    QStringList entryNames() const override { return m_webhooks.names(); }
    IntegrationWebhooksProvider(WebhookUseCases useCases, IntegrationFrameDecoder *decoder, QObject *parent = nullptr);

    const QList<Webhook> &webhooks() const { return m_webhooks.all(); }

    Q_INVOKABLE void loadWebhooks(const QString &spaceId);
    QCoro::Task<> loadWebhooksNow(QString spaceId);
    QCoro::Task<std::optional<WebhookCreationResult>> createWebhook(WebhookDraft draft);
    QCoro::Task<bool> updateWebhook(WebhookChanges changes);
    QCoro::Task<bool> toggleWebhook(QString webhookId, bool isActive, QString spaceId);
    QCoro::Task<bool> deleteWebhook(QString webhookId, QString spaceId);
    QCoro::Task<std::optional<WebhookTokenRotationResult>> rotateToken(QString webhookId, QString spaceId);
    // The test message's id (empty when the service gave none).
    QCoro::Task<std::optional<QString>> testWebhook(QString webhookId, QString spaceId);
    // No busy flag, and the error is not cleared first.
    QCoro::Task<std::optional<QList<WebhookDeliveryLog>>> getDeliveryLogs(QString webhookId, QString filter, QString spaceId);

protected:
    bool hasEntries() const override { return !m_webhooks.all().isEmpty(); }
    void clearEntries() override { m_webhooks.assign({}); }

private:
    void onCreated(const Webhook &webhook);
    void onUpdated(const Webhook &webhook);
    void onDeleted(const QString &webhookId);
    void onDisabled(const QString &webhookId, const QString &reason);

    WebhookUseCases m_useCases;
    IntegrationEntries<Webhook> m_webhooks;
};

} // namespace vintorra
