import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The picture of a space being created: the cropped picture, else the initial of the typed name.
Column {
    id: root

    property string avatarSource: ""
    property string name: ""
    property bool busy: false
    readonly property bool canClear: avatarSource !== ""

    signal pickRequested()
    signal clearRequested()

    spacing: 6

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 96
        height: 96

        SpaceAvatar {
            anchors.fill: parent
            visible: root.avatarSource === ""
            size: 96
            name: root.name
        }

        // The cropper's PNG: round already, with transparent corners.
        Image {
            anchors.fill: parent
            visible: root.avatarSource !== ""
            source: root.avatarSource
            fillMode: Image.PreserveAspectCrop
        }

        Rectangle {
            visible: !root.busy
            width: 28
            height: 28
            radius: 14
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            color: Theme.accent
            MaterialIcon {
                anchors.centerIn: parent
                name: "edit"
                size: 16
                color: Theme.onAccent
            }
        }

        MouseArea {
            objectName: "avatarPickArea"
            anchors.fill: parent
            enabled: !root.busy
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: root.pickRequested()
        }
    }

    AbstractButton {
        id: clearButton
        objectName: "clearAvatarButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.canClear
        enabled: !root.busy
        padding: 4
        text: "Убрать"
        onClicked: root.clearRequested()
        contentItem: Row {
            spacing: 4
            MaterialIcon {
                name: "close"
                size: 16
                color: clearButton.enabled ? Theme.accent : Theme.scheme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: clearButton.text
                textStyle: Theme.labelLarge
                fallbackColor: clearButton.enabled ? Theme.accent : Theme.scheme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        background: Item { FocusRing { shown: clearButton.visualFocus; radius: 6 } }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    AppText {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !root.canClear
        text: "Аватар (необязательно)"
        textStyle: Theme.bodySmall
        fallbackColor: Theme.scheme.onSurfaceVariant
    }
}
