import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The labelled text field of the forms. The form's rules live in its model: the page puts the
// model's message into `errorText`, which shows under the field.
Column {
    id: root

    property alias text: field.text
    property string label
    property string hint
    property string prefixIcon
    property alias enabled: field.enabled
    property bool autofocus: false
    property string supportingText
    property alias inputMethodHints: field.inputMethodHints
    property alias echoMode: field.echoMode
    property alias field: field
    property alias trailing: trailingSlot.data
    property string errorText: ""

    signal submitted()

    spacing: 8

    AppText {
        text: root.label
        visible: root.label.length > 0
        textStyle: Theme.bodyLarge
        font.weight: Font.Bold
    }

    // The field and its icons; the trailing slot sits beside the field, not inside it, so it stays
    // usable while the field is disabled.
    Item {
        width: root.width
        height: field.implicitHeight

        TextField {
            id: field
            anchors.fill: parent
            placeholderText: root.hint
            placeholderTextColor: Theme.components.inputHint
            color: Theme.scheme.onSurface
            selectionColor: Theme.scheme.primary
            font.pixelSize: Theme.sp(14)
            leftPadding: root.prefixIcon.length > 0 ? 44 : 16
            rightPadding: trailingSlot.children.length > 0 ? 44 : 16
            topPadding: 12
            bottomPadding: 12
            focus: root.autofocus
            onAccepted: root.submitted()
            // Filled with the surface colour, which on a page of the same colour would leave the
            // field invisible at rest: there it keeps the theme's thin input border.
            background: Rectangle {
                radius: 8
                color: Theme.scheme.surface
                readonly property bool marked: root.errorText.length > 0 || field.activeFocus
                border.width: marked ? 2 : 1
                border.color: root.errorText.length > 0 ? Theme.danger
                              : field.activeFocus ? Theme.accent : Theme.components.inputBorder
            }
        }
        MaterialIcon {
            name: root.prefixIcon
            visible: root.prefixIcon.length > 0
            color: Theme.scheme.onSurfaceVariant
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    AppText {
        text: root.errorText
        visible: root.errorText.length > 0
        textStyle: Theme.bodySmall
        fallbackColor: Theme.danger
        color: Theme.danger
        leftPadding: 16
        width: root.width
        wrapMode: Text.Wrap
    }

    AppText {
        text: root.supportingText
        visible: root.supportingText.length > 0
        textStyle: Theme.bodySmall
        leftPadding: 16
        width: root.width
        wrapMode: Text.Wrap
    }
}
