import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The full-width button of the forms: primary (filled accent) or secondary (surface), with an
// optional icon. Without an action (`hasAction` false) it is disabled; while `isLoading` it ignores
// presses the same way and shows a small progress indicator instead of its content.
Button {
    id: control

    property bool hasAction: true
    property bool isLoading: false
    property bool isPrimary: true
    property string iconName: ""

    readonly property color foreground: !enabled ? Theme.scheme.onSurfaceVariant
                                                 : (isPrimary ? Theme.onAccent : Theme.scheme.onSurface)

    enabled: hasAction && !isLoading
    implicitHeight: 50
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: 8
        color: !control.enabled ? Theme.appColors.secondaryBackground
                                : (control.isPrimary ? Theme.deepAccent : Theme.scheme.surface)
        border.width: control.isPrimary ? 0 : 1
        border.color: Theme.scheme.outline
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.hoverOverlay
            visible: control.hovered && control.enabled
        }
        FocusRing { shown: control.visualFocus; radius: 11 }
    }

    // The width of the icon and text (the first child), so that a button given no width (aligned in
    // a layout, in a Flow) fits its text; the text only fades while loading so that the width holds.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: 24
        Row {
            anchors.centerIn: parent
            spacing: 8
            opacity: control.isLoading ? 0 : 1
            MaterialIcon {
                name: control.iconName
                visible: control.iconName.length > 0
                color: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            AppText {
                text: control.text
                textStyle: Theme.labelLarge
                fallbackColor: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        BusySpinner {
            anchors.centerIn: parent
            width: 24
            height: 24
            running: control.isLoading
            visible: control.isLoading
        }
    }
}
