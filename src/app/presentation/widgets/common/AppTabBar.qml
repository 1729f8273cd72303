import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The tab bar of secondary screens, in the theme: the theme's tab-bar background with a divider
// below; its `AppTabButton`s share the width equally.
TabBar {
    id: bar

    spacing: 0
    background: Rectangle {
        color: Theme.appColors.secondaryBackground
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.components.divider
        }
    }
}
