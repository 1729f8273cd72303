import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One bot select: its placeholder until the reader chooses; a choice is sent at once.
ComboBox {
    id: select

    property var element: ({})
    signal chosen(int index)

    objectName: "interactiveSelect"
    enabled: select.element.enabled === true
    implicitHeight: 32
    model: select.element.labels || []
    currentIndex: select.element.chosenIndex === undefined ? -1 : select.element.chosenIndex
    displayText: currentIndex < 0 ? (select.element.placeholder || "") : currentText
    onActivated: index => select.chosen(index)
}
