import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A filled, outlined, read-only field with its label.
Rectangle {
    id: field
    property string label
    property string value
    implicitHeight: 56
    radius: 8
    color: Theme.appColors.secondaryBackground
    border.color: Theme.scheme.outlineVariant
    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 0
        AppText { text: field.label; textStyle: Theme.labelSmall; color: Theme.appColors.mutedText }
        // A long address stays inside the field: cut at its end, whole in the tooltip.
        AppText {
            id: valueText
            objectName: "readOnlyValue"
            Layout.fillWidth: true
            text: field.value
            textStyle: Theme.bodyLarge
            color: Theme.scheme.onSurfaceVariant
            elide: Text.ElideRight
            HoverHandler { id: valueHover }
            PlainToolTip {
                visible: valueText.truncated && valueHover.hovered
                text: field.value
            }
        }
    }
}
