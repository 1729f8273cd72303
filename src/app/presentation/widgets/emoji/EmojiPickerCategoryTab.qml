import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One category tab of an emoji picker: its icon, in the accent over a 2-pixel accent line when
// selected, muted otherwise.
AbstractButton {
    id: tab
    property string iconName
    property bool selected: false

    width: 36
    height: 32
    hoverEnabled: true
    background: Item {
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            color: tab.selected ? Theme.accent : "transparent"
        }
    }
    contentItem: MaterialIcon {
        name: tab.iconName
        size: 20
        color: tab.selected ? Theme.accent : Theme.appColors.mutedText
    }
}
