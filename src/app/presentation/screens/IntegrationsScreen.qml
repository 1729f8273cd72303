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
            AppTabButton { text: "Входящие" }
            AppTabButton { text: "Исходящие" }
            AppTabButton { objectName: "botsTab"; text: "Боты" }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        IntegrationNamesTab { holder: IntegrationWebhooksProvider; emptyText: "Входящих webhook пока нет" }
        IntegrationNamesTab { holder: IntegrationOutgoingWebhooksProvider; emptyText: "Исходящих webhook пока нет" }
        BotListView { spaceId: page.spaceId }
    }
}
