import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Интеграции" of a space: incoming webhooks, outgoing webhooks and bots in three tabs. Every
// opening reloads the three lists for its space; the holders keep them after the page is gone.
Page {
    id: page

    property int pageId: 0
    property string spaceId

    background: Rectangle { color: Theme.components.pageBackground }

    Component.onCompleted: {
        IntegrationWebhooksProvider.loadWebhooks(page.spaceId)
        IntegrationOutgoingWebhooksProvider.loadOutgoingWebhooks(page.spaceId)
        IntegrationBotsProvider.loadBots(page.spaceId)
    }

    header: ColumnLayout {
        spacing: 0
        AppBar { Layout.fillWidth: true; title: "Интеграции" }
        AppTabBar {
            id: tabs
            objectName: "integrationTabs"
            Layout.fillWidth: true
            AppTabButton { objectName: "incomingTab"; text: "Входящие" }
            AppTabButton { objectName: "outgoingTab"; text: "Исходящие" }
            AppTabButton { objectName: "botsTab"; text: "Боты" }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        WebhookListView { spaceId: page.spaceId }
        OutgoingWebhookListView { spaceId: page.spaceId }
        BotListView { spaceId: page.spaceId }
    }
}
