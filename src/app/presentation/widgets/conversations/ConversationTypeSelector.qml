pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Тип беседы": the public and the private card side by side; the selected one in the accent colour.
ColumnLayout {
    id: root

    property bool isPublic: true
    signal changed(bool isPublic)

    spacing: 8

    component TypeCard: AbstractButton {
        id: card
        property string title
        property string description
        property string iconName
        property bool selected: false
        implicitHeight: 120
        hoverEnabled: true
        background: Rectangle {
            radius: 12
            color: card.selected ? Qt.alpha(Theme.accent, 0.10) : Theme.scheme.surface
            border.width: card.selected ? 2 : 1
            border.color: card.selected ? Theme.accent : Theme.scheme.outlineVariant
            FocusRing { shown: card.visualFocus; radius: 12 }
        }
        contentItem: ColumnLayout {
            spacing: 6
            MaterialIcon { name: card.iconName; size: 24; color: card.selected ? Theme.accent : Theme.scheme.onSurfaceVariant }
            Text {
                text: card.title
                font.pixelSize: 15
                font.bold: true
                color: card.selected ? Theme.accent : Theme.scheme.onSurface
            }
            Text {
                Layout.fillWidth: true
                text: card.description
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.appColors.mutedText
            }
        }
        padding: 12
    }

    Text { text: "Тип беседы"; font.pixelSize: 13; font.bold: true; color: Theme.scheme.onSurface }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        TypeCard {
            objectName: "publicCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            title: "Публичная"
            description: "Любой участник пространства может присоединиться и видеть сообщения"
            iconName: "tag"
            selected: root.isPublic
            onClicked: root.changed(true)
        }
        TypeCard {
            objectName: "privateCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            title: "Приватная"
            description: "Только приглашённые участники видят сообщения"
            iconName: "lock"
            selected: !root.isPublic
            onClicked: root.changed(false)
        }
    }
}
