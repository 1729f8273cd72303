import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A button of the image editor's dark bars: an icon over its label, marked in the accent colour
// while its tool or setting is the current one.
AbstractButton {
    id: control

    property string iconName: ""
    property bool current: false

    implicitWidth: Math.max(56, implicitContentWidth + 12)
    implicitHeight: 52
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: 8
        color: control.current ? Qt.alpha(Theme.accent, 0.22)
                               : control.hovered ? Theme.imageEditor.toolHover : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
    // Without an icon the label sits in the middle.
    topPadding: iconName.length > 0 ? 4 : (implicitHeight - 16) / 2
    contentItem: Column {
        spacing: 2
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: control.iconName.length > 0
            name: control.iconName
            size: 22
            color: control.current ? Theme.accent : Theme.imageEditor.ink
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: control.text
            font.pixelSize: control.iconName.length > 0 ? 11 : 13
            color: control.current ? Theme.accent : Theme.imageEditor.toolLabel
        }
    }
}
