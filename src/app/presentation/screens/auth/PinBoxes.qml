pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The four one-digit boxes; every rule lives in the PinCodeModel.
RowLayout {
    id: boxes
    property PinCodeModel model
    property bool enabledBoxes: true
    spacing: 12

    Repeater {
        id: repeater
        model: 4
        delegate: TextField {
            id: box
            required property int index
            objectName: "pinBox" + index
            enabled: boxes.enabledBoxes
            text: boxes.model.digits[index]
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 20
            font.bold: true
            inputMethodHints: Qt.ImhDigitsOnly
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            background: Rectangle {
                radius: 8
                color: Theme.scheme.surface
                border.width: box.activeFocus ? 2 : 1
                border.color: box.activeFocus ? Theme.accent : Theme.scheme.outline
            }
            onTextEdited: {
                boxes.model.textChanged(index, text)
                text = Qt.binding(() => boxes.model.digits[index])
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Backspace && !event.isAutoRepeat && boxes.model.backspace(index)) event.accepted = true
                else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) { boxes.model.enterPressed(index); event.accepted = true }
            }
        }
    }
    Connections {
        target: boxes.model
        function onFocusIndexChanged() {}
        function onChanged() {
            const item = repeater.itemAt(boxes.model.focusIndex)
            if (item && !item.activeFocus && boxes.activeFocusInside()) item.forceActiveFocus()
        }
    }
    function activeFocusInside() {
        for (let i = 0; i < 4; ++i) if (repeater.itemAt(i) && repeater.itemAt(i).activeFocus) return true
        return false
    }
    function focusFirst() { const item = repeater.itemAt(boxes.model.focusIndex); if (item) item.forceActiveFocus() }
}
