pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The delivery history of one incoming webhook in three tabs; a tab loads its filter the first
// time it becomes current and keeps its own list.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string webhookId
    property string webhookName

    background: Rectangle { color: Theme.components.pageBackground }

    WebhookDeliveryLogsModel {
        id: logs
        webhookId: page.webhookId
        spaceId: page.spaceId
    }
    Component.onCompleted: logs.currentIndex = tabs.currentIndex

    header: ColumnLayout {
        spacing: 0
        AppBar { Layout.fillWidth: true; title: "История доставок" }
        AppText { Layout.leftMargin: 16; textStyle: Theme.bodySmall; text: page.webhookName }
        AppTabBar {
            id: tabs
            objectName: "logTabs"
            Layout.fillWidth: true
            onCurrentIndexChanged: logs.currentIndex = currentIndex
            AppTabButton { text: "Все" }
            AppTabButton { objectName: "successTab"; text: "Успешные" }
            AppTabButton { objectName: "failedTab"; text: "Ошибки" }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        Repeater {
            model: 3
            delegate: DeliveryLogList {
                required property int index
                objectName: "logList_" + index
                rowsModel: logs.rows(index)
                loading: logs.loadingFlags[index]
                hasList: logs.listFlags[index]
                error: logs.errors[index]
                onRetryRequested: logs.load(index)
            }
        }
    }
}
