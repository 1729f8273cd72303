pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The event chips of a form: one per selectable event type, selected when the form holds it.
// A tap goes to the form, which keeps types that have no chip.
Flow {
    id: chips

    // A form model with eventTypeOptions, selectedEventTypes and toggleEventType (bot or outgoing webhook).
    required property var form

    spacing: 8
    Repeater {
        model: chips.form.eventTypeOptions
        delegate: AbstractButton {
            id: chip
            required property var modelData
            readonly property bool selected: chips.form.selectedEventTypes.indexOf(chip.modelData.value) >= 0
            objectName: "eventChip_" + chip.modelData.value
            implicitHeight: 32
            implicitWidth: chipText.implicitWidth + 24
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: chip.modelData.description
            onClicked: chips.form.toggleEventType(chip.modelData.value)
            background: Rectangle {
                radius: 8
                color: chip.selected ? Qt.alpha(Theme.accent, 0.2) : "transparent"
                border.color: chip.selected ? Theme.accent : Theme.components.cardBorder
            }
            AppText {
                id: chipText
                anchors.centerIn: parent
                textStyle: Theme.labelMedium
                text: chip.modelData.label
            }
        }
    }
}
