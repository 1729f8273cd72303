import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A check box in the theme: filled with the theme's check-box colour and a white tick when ticked,
// an outlined empty box otherwise (the style's own box is a grey square with a black tick).
CheckBox {
    id: control

    indicator: Rectangle {
        objectName: "checkBoxBox"
        implicitWidth: 20
        implicitHeight: 20
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        color: control.checked ? Theme.components.checkboxFill : "transparent"
        border.width: control.checked ? 0 : 2
        border.color: Theme.appColors.mutedText
        opacity: control.enabled ? 1 : 0.5
        MaterialIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 16
            color: Theme.onAccent
        }
        FocusRing { shown: control.visualFocus; radius: 4 }
    }
    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.scheme.onSurface
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }
}
