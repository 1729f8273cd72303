import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The sounds panel's empty, error and switched-off states: icon, title, message and, when given,
// one action.
Item {
    id: centred

    property string icon
    property string title
    property string message
    property string actionText
    signal actionTriggered()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        spacing: 8
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: centred.icon; size: 36; color: Theme.scheme.onSurfaceVariant }
        AppText {
            Layout.fillWidth: true
            text: centred.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: Theme.labelLarge
            color: Theme.scheme.onSurface
        }
        AppText {
            objectName: "centeredStateMessage"
            Layout.fillWidth: true
            text: centred.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
        AbstractButton {
            id: action
            objectName: "centeredStateAction"
            Layout.alignment: Qt.AlignHCenter
            visible: centred.actionText.length > 0
            padding: 8
            hoverEnabled: true
            Accessible.name: centred.actionText
            onClicked: centred.actionTriggered()
            background: Rectangle { radius: 8; color: action.hovered ? Theme.hoverOverlay : "transparent" }
            contentItem: RowLayout {
                spacing: 6
                MaterialIcon { name: "refresh"; size: 18; color: Theme.accent }
                AppText { text: centred.actionText; textStyle: Theme.labelLarge; color: Theme.accent }
            }
        }
    }
}
