import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A switch in the theme: thumb in the theme's switch colour on a half-transparent track of it when
// on; a light thumb on the inactive fill when off (the style's own switch is a dark grey block).
Switch {
    id: control

    spacing: 10
    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 40
        implicitHeight: 22
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.components.switchTrack : Theme.appColors.inactiveFill
        opacity: control.enabled ? 1 : 0.5
        Rectangle {
            objectName: "switchThumb"
            width: 18
            height: 18
            radius: 9
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: control.checked ? Theme.components.switchThumb : Theme.scheme.surface
            border.width: control.checked ? 0 : 1
            border.color: Theme.scheme.outline
            Behavior on x { NumberAnimation { duration: 120 } }
        }
        FocusRing { shown: control.visualFocus; radius: height / 2 }
    }
    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.scheme.onSurface
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }
}
