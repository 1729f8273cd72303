import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A round button showing one icon, with a tooltip on hover and the focus ring for the keyboard.
AbstractButton {
    id: button

    property string iconName
    property color iconColor: Theme.scheme.onSurfaceVariant
    property int iconSize: 20
    property string tip
    // Under the icon while hovered or pressed; a button on a dark picture takes a light veil instead,
    // as the theme's colour would hide a white icon.
    property color hoverColor: Theme.appColors.accentBackground

    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    contentItem: MaterialIcon { name: button.iconName; color: button.iconColor; size: button.iconSize }
    background: Rectangle {
        radius: width / 2
        color: button.hovered || button.down ? button.hoverColor : "transparent"
        FocusRing { shown: button.visualFocus; radius: width / 2 }
    }
}
