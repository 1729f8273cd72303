pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The "Исходящие" tab: the space's outgoing webhooks, those that need attention first.
IntegrationListFrame {
    id: view

    property string spaceId

    holder: IntegrationOutgoingWebhooksProvider
    prefix: "outgoing"
    emptyIcon: "outbox"
    emptyTitle: "Отправляйте события наружу"
    emptyText: "Уведомляйте внешние сервисы и ботов о новых сообщениях,\nреакциях и изменениях каналов."
    fabText: "Исходящий"
    model: OutgoingWebhookListModel {}
    delegate: OutgoingWebhookCard {
        width: view.cardWidth
        onTapped: webhookId => Navigator.push("OutgoingWebhookDetailScreen", { spaceId: view.spaceId, webhookId: webhookId })
    }
    onCreateRequested: Navigator.push("OutgoingWebhookCreateScreen", { spaceId: view.spaceId })
    onRetryRequested: IntegrationOutgoingWebhooksProvider.loadOutgoingWebhooks(view.spaceId)
}
