import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One tab of an `AppTabBar`: the accent colour and a bar under the label when chosen, secondary
// text otherwise, on the bar's own background (the style's own button would draw a dark block in
// the light theme).
TabButton {
    id: tab

    implicitHeight: 44
    hoverEnabled: true
    contentItem: Text {
        text: tab.text
        font.pixelSize: 14
        font.weight: tab.checked ? Font.DemiBold : Font.Normal
        color: tab.checked ? Theme.accent : Theme.appColors.mutedText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: tab.hovered || tab.down ? Theme.hoverOverlay : "transparent"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            color: Theme.accent
            visible: tab.checked
        }
        FocusRing { shown: tab.visualFocus; inset: true }
    }
}
