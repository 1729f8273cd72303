import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One entry of an `AppMenu`: an icon and the text in the theme's colours, veiled under the pointer,
// dimmed while disabled.
MenuItem {
    id: entry
    property string iconName
    height: 36
    leftPadding: 12
    rightPadding: 12
    opacity: entry.enabled ? 1 : 0.38
    contentItem: RowLayout {
        spacing: 12
        MaterialIcon {
            objectName: "menuItemIcon"
            visible: entry.iconName !== ""
            name: entry.iconName
            color: Theme.components.icon
        }
        Text {
            text: entry.text
            color: Theme.scheme.onSurface
            font.pixelSize: 14
            Layout.fillWidth: true
        }
    }
    background: Rectangle { color: entry.highlighted ? Theme.hoverOverlay : "transparent" }
}
