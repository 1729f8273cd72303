#pragma once

#include "domain/entities/integration/outgoing_webhook.h"
#include "presentation/providers/integrations/integration_state_provider.h"

#include <optional>

namespace vintorra {

class CreateOutgoingWebhookUseCase;
class DeleteOutgoingWebhookUseCase;
class GetOutgoingWebhookUseCase;
class IntegrationFrameDecoder;
class ListOutgoingDeliveriesUseCase;
class ListOutgoingWebhooksUseCase;
class RotateOutgoingSigningSecretUseCase;
class TestOutgoingWebhookUseCase;
class UpdateOutgoingWebhookUseCase;

struct OutgoingWebhookUseCases {
    ListOutgoingWebhooksUseCase &list;
    GetOutgoingWebhookUseCase &get;
    CreateOutgoingWebhookUseCase &create;
    UpdateOutgoingWebhookUseCase &update;
    DeleteOutgoingWebhookUseCase &remove;
    RotateOutgoingSigningSecretUseCase &rotateSecret;
    TestOutgoingWebhookUseCase &test;
    ListOutgoingDeliveriesUseCase &deliveries;
};

// The outgoing webhooks of the space whose integrations were opened last, kept in step with the
// service's outgoing-webhook events (IntegrationStateProvider's rules). Its own ways: a webhook an
// answer returns (update, rotation, test, refresh) joins the list when it is not listed yet, as
// long as it belongs to the current space and was not deleted; enabling is an update of the flag
// alone. The signing secret goes to the caller of create and rotation only.
class IntegrationOutgoingWebhooksProvider : public vintorra::IntegrationStateProvider {
    Q_OBJECT

public:
    QStringList entryNames() const override { return m_webhooks.names(); }
    IntegrationOutgoingWebhooksProvider(OutgoingWebhookUseCases useCases, IntegrationFrameDecoder *decoder,
                                        QObject *parent = nullptr);

    const QList<OutgoingWebhook> &webhooks() const { return m_webhooks.all(); }

    Q_INVOKABLE void loadOutgoingWebhooks(const QString &spaceId);
    QCoro::Task<> loadOutgoingWebhooksNow(QString spaceId);
    QCoro::Task<std::optional<OutgoingWebhook>> refreshWebhook(QString webhookId, QString spaceId);
    QCoro::Task<std::optional<OutgoingWebhookCreationResult>> createWebhook(OutgoingWebhookDraft draft);
    QCoro::Task<std::optional<OutgoingWebhook>> updateWebhook(OutgoingWebhookChanges changes);
    QCoro::Task<bool> toggleActive(QString webhookId, bool isActive, QString spaceId);
    QCoro::Task<bool> deleteWebhook(QString webhookId, QString spaceId);
    QCoro::Task<std::optional<OutgoingWebhookRotationResult>> rotateSigningSecret(QString webhookId, QString spaceId);
    QCoro::Task<std::optional<OutgoingWebhookTestResult>> testWebhook(QString webhookId, QString spaceId);
    QCoro::Task<std::optional<QList<OutgoingWebhookDelivery>>> loadDeliveries(QString webhookId, QString filter, QString spaceId);

protected:
    bool hasEntries() const override { return !m_webhooks.all().isEmpty(); }
    void clearEntries() override { m_webhooks.assign({}); }

private:
    // Replaces the listed webhook, or appends it when it may join the list of `spaceId`.
    void putAnswered(const OutgoingWebhook &webhook, const QString &spaceId);
    void onCreated(const OutgoingWebhook &webhook);
    void onUpdated(const OutgoingWebhook &webhook);
    void onDeleted(const QString &webhookId);
    void onDisabled(const QString &webhookId, const QString &reason);

    OutgoingWebhookUseCases m_useCases;
    IntegrationEntries<OutgoingWebhook> m_webhooks;
};

} // namespace vintorra
