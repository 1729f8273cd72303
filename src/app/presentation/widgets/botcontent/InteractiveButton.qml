import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One bot button: compact, filled red for "danger", filled teal for "primary", outlined otherwise.
// While its press is in flight it shows a spinner and takes no press; the same while it rests.
AbstractButton {
    id: button

    property var element: ({})
    readonly property bool filled: button.element.style === "danger" || button.element.style === "primary"
    readonly property color fill: button.element.style === "danger" ? Theme.danger : Theme.deepAccent

    objectName: "interactiveButton"
    enabled: button.element.enabled === true
    implicitHeight: 32
    implicitWidth: Math.min(220, row.implicitWidth + 24)
    hoverEnabled: true

    Row {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 24)
        spacing: 4
        BusySpinner {
            objectName: "interactiveButtonSpinner"
            visible: button.element.pending === true
            running: visible
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            objectName: "interactiveButtonLabel"
            width: Math.min(implicitWidth, 220 - 24 - (button.element.pending === true ? 18 : 0))
            textFormat: Text.PlainText
            text: button.element.text || ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: button.filled ? Theme.onAccent : Theme.accent
            opacity: button.enabled ? 1 : 0.5
        }
    }

    background: Rectangle {
        radius: 6
        color: button.filled ? Qt.alpha(button.fill, button.enabled ? 1 : 0.14)
                             : (button.hovered && button.enabled ? Theme.hoverOverlay : Theme.scheme.surface)
        border.width: button.filled ? 0 : 1
        border.color: Theme.scheme.outline
    }

    PlainToolTip {
        visible: button.hovered && label.truncated
        delay: 600
        text: button.element.text || ""
    }

    onClicked: button.activated()
    signal activated()
}
