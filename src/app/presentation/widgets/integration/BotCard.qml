import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One bot in the list: avatar (or the robot tile), name with its status, handle and message count.
AbstractButton {
    id: card

    required property string botId
    required property string title
    required property string subtitle
    required property string avatarUrl
    required property bool isActive

    signal tapped(string botId)

    objectName: "botCard_" + botId
    implicitHeight: 64
    onClicked: card.tapped(card.botId)

    background: Rectangle {
        radius: 8
        color: card.hovered ? Theme.appColors.accentBackground : Theme.scheme.surface
        border.color: Theme.components.cardBorder
    }

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Item {
            Layout.leftMargin: 12
            implicitWidth: 40
            implicitHeight: 40
            Rectangle {
                anchors.fill: parent
                radius: 4
                visible: !picture.ready
                color: Qt.alpha(Theme.accent, 0.1)
                MaterialIcon { anchors.centerIn: parent; name: "smart_toy"; color: Theme.accent }
            }
            RoundPicture {
                id: picture
                anchors.fill: parent
                visible: card.avatarUrl.length > 0 && ready
                address: card.avatarUrl
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 8
                AppText {
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    textStyle: Theme.labelLarge
                    text: card.title
                }
                Rectangle {
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: card.isActive ? Theme.success : Theme.scheme.onSurfaceVariant
                }
                AppText {
                    textStyle: Theme.labelMedium
                    fallbackColor: card.isActive ? Theme.success : Theme.scheme.onSurfaceVariant
                    text: card.isActive ? "Активен" : "Неактивен"
                }
            }
            AppText {
                Layout.fillWidth: true
                elide: Text.ElideRight
                textStyle: Theme.bodySmall
                text: card.subtitle
            }
        }
        MaterialIcon { Layout.rightMargin: 12; name: "chevron_right"; color: Theme.scheme.onSurfaceVariant }
    }
}
