pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The "Входящие" tab: the space's incoming webhooks, those that need attention first.
IntegrationListFrame {
    id: view

    property string spaceId

    holder: IntegrationWebhooksProvider
    prefix: "webhooks"
    emptyIcon: "webhook"
    emptyTitle: "Подключите внешние сервисы"
    emptyText: "Получайте уведомления из GitHub, Grafana, Sentry\nи других инструментов прямо в каналы"
    fabText: "Webhook"
    model: WebhookListModel {}
    delegate: WebhookCard {
        width: view.cardWidth
        onTapped: webhookId => Navigator.push("WebhookDetailScreen", { spaceId: view.spaceId, webhookId: webhookId })
    }
    onCreateRequested: Navigator.push("WebhookCreateScreen", { spaceId: view.spaceId })
    onRetryRequested: IntegrationWebhooksProvider.loadWebhooks(view.spaceId)
}
