import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A labelled one-time value: shown or masked as the model decides, with a show/hide button and a
// copy button that turns into a green check once copied.
ColumnLayout {
    id: field

    property string label
    property string shownValue
    property bool valueVisible: false
    property bool copied: false

    signal toggleRequested()
    signal copyRequested()

    spacing: 6
    AppText { textStyle: Theme.labelLarge; fallbackColor: Theme.scheme.onSurface; text: field.label }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: valueRow.implicitHeight + 16
        radius: 8
        color: "transparent"
        border.color: Theme.components.cardBorder
        RowLayout {
            id: valueRow
            anchors.fill: parent
            anchors.margins: 8
            TextEdit {
                objectName: "secretValue"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: Theme.monoFamily
                font.letterSpacing: field.valueVisible ? 0 : 2
                color: Theme.scheme.onSurface
                text: field.shownValue
            }
            IconButton {
                objectName: "toggleValue"
                iconName: field.valueVisible ? "visibility_off" : "visibility"
                tip: field.valueVisible ? "Скрыть" : "Показать"
                onClicked: field.toggleRequested()
            }
            IconButton {
                objectName: "copyValue"
                iconName: field.copied ? "check" : "content_copy"
                iconColor: field.copied ? Theme.success : Theme.scheme.onSurfaceVariant
                tip: field.copied ? "Скопировано" : "Скопировать"
                onClicked: field.copyRequested()
            }
        }
    }
}
