pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The "Боты" tab: the space's bots as cards, or the loading, error or empty state. A failure over a
// loaded list shows above the cards instead of hiding them.
Item {
    id: view

    property string spaceId
    readonly property string state_: IntegrationBotsProvider.listState

    function openCreate() { Navigator.push("BotFormScreen", { spaceId: view.spaceId }) }

    BusySpinner {
        objectName: "botsLoading"
        anchors.centerIn: parent
        visible: view.state_ === "loading"
        running: visible
    }

    ColumnLayout {
        objectName: "botsError"
        anchors.centerIn: parent
        visible: view.state_ === "error"
        spacing: 8
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "error_outline"; size: 40; color: Qt.alpha(Theme.danger, 0.7) }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: IntegrationBotsProvider.error
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: "Повторить"
            onClicked: IntegrationBotsProvider.loadBots(view.spaceId)
        }
    }

    ColumnLayout {
        objectName: "botsEmpty"
        anchors.centerIn: parent
        visible: view.state_ === "empty"
        spacing: 12
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "smart_toy"; size: 64; color: Theme.scheme.onSurfaceVariant }
        AppText { Layout.alignment: Qt.AlignHCenter; textStyle: Theme.displaySmall; text: "Создайте бота для автоматизации" }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.bodyMedium
            text: "Бот сможет получать события\nи отправлять сообщения через API"
        }
        AuthButton {
            objectName: "createBotEmpty"
            Layout.alignment: Qt.AlignHCenter
            iconName: "add"
            text: "Создать бота"
            onClicked: view.openCreate()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: view.state_ === "list"
        spacing: 0
        ErrorMessageBanner {
            objectName: "botsErrorBanner"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 0
            visible: IntegrationBotsProvider.hasError
            message: IntegrationBotsProvider.error
        }
        ListView {
            id: list
            objectName: "botList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftMargin: 16
            rightMargin: 16
            topMargin: 16
            bottomMargin: 80
            spacing: 8
            clip: true
            model: IntegrationBotsProvider.botModel
            delegate: BotCard {
                width: list.width - 32
                onTapped: botId => Navigator.push("BotDetailScreen", { spaceId: view.spaceId, botId: botId })
            }
        }
    }

    AbstractButton {
        objectName: "createBotFab"
        visible: view.state_ === "list"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitHeight: 48
        implicitWidth: fabRow.implicitWidth + 32
        background: Rectangle { radius: 16; color: Theme.accent }
        RowLayout {
            id: fabRow
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon { name: "add"; color: Theme.onAccent }
            AppText { textStyle: Theme.labelLarge; fallbackColor: Theme.onAccent; text: "Создать бота" }
        }
        onClicked: view.openCreate()
    }
}
