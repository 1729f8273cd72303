import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Уведомления": whether system notifications reach the user. The desktop shows them through the
// system's notification service without a permission to ask for, so the card states the same
// thing whatever happens.
Page {
    id: page
    property int pageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    header: AppBar { title: "Уведомления" }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Text {
            text: "Системные уведомления"
            font.pixelSize: 13
            font.bold: true
            color: Theme.appColors.mutedText
        }
        Rectangle {
            objectName: "pushStatusCard"
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 32
            radius: 8
            // Raised from the page: the card colour is the page's own in the light theme.
            color: Theme.scheme.surfaceContainerLow
            ColumnLayout {
                id: card
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                spacing: 8
                RowLayout {
                    spacing: 8
                    Rectangle { width: 8; height: 8; radius: 4; color: Theme.appColors.mutedText }
                    Text { text: "Push-уведомления отключены"; font.pixelSize: 14; color: Theme.scheme.onSurface }
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "Разрешите уведомления, чтобы не пропускать сообщения и звонки"
                    font.pixelSize: 12
                    color: Theme.appColors.mutedText
                }
                Button {
                    objectName: "enableNotifications"
                    onClicked: {}
                    contentItem: RowLayout {
                        spacing: 6
                        MaterialIcon { name: "notifications_active"; size: 18; color: Theme.components.filledButtonForeground }
                        Text { text: "Включить уведомления"; color: Theme.components.filledButtonForeground; font.pixelSize: 13 }
                    }
                    background: Rectangle { radius: 6; color: Theme.deepAccent }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
