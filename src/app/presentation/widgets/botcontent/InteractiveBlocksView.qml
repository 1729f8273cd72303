pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A bot message's buttons and selects under its text, with the notes the interactive holder keeps
// for the message. The controls' state (in flight, resting after "too many presses", retired by the
// bot) comes from `InteractiveBlocksModel`; this view only draws it and hands presses on.
BotContentView {
    id: root

    objectName: "interactiveBlocks"
    implicitHeight: blocksModel.empty ? 0 : column.implicitHeight + 8
    visible: !blocksModel.empty

    InteractiveBlocksModel {
        id: blocksModel
        content: root.part.content || ({})
    }

    Column {
        id: column
        y: 8
        width: root.width
        spacing: 8

        InteractiveNote {
            objectName: "interactiveNoSpaceNote"
            visible: !blocksModel.hasSpace
            noteText: "Действия недоступны: нет space_id."
            isError: true
            maxWidth: column.width
        }

        Repeater {
            model: blocksModel
            delegate: Flow {
                id: blockRow
                required property var elements
                width: column.width
                spacing: 8
                Repeater {
                    model: blockRow.elements
                    // A button or a select: the other one stays hidden and takes no place.
                    delegate: Item {
                        id: control
                        required property var modelData
                        implicitWidth: control.modelData.isButton ? buttonItem.implicitWidth : selectItem.width
                        implicitHeight: 32
                        width: implicitWidth
                        height: implicitHeight
                        InteractiveButton {
                            id: buttonItem
                            visible: control.modelData.isButton
                            element: control.modelData.isButton ? control.modelData : ({})
                            width: implicitWidth
                            height: implicitHeight
                            onActivated: {
                                if (control.modelData.hasConfirm) confirm.ask(control.modelData)
                                else blocksModel.press(control.modelData.actionId)
                            }
                        }
                        InteractiveSelect {
                            id: selectItem
                            visible: !control.modelData.isButton
                            element: control.modelData.isButton ? ({}) : control.modelData
                            width: Math.min(240, column.width)
                            onChosen: index => blocksModel.choose(control.modelData.actionId, control.modelData.values[index])
                        }
                    }
                }
            }
        }

        Column {
            spacing: 4
            width: column.width
            Repeater {
                model: blocksModel.notes
                delegate: InteractiveNote {
                    required property var modelData
                    objectName: "interactiveNote"
                    noteText: modelData.text
                    isError: modelData.isError
                    maxWidth: column.width
                }
            }
        }
    }

    InteractiveConfirmDialog {
        id: confirm
        onConfirmed: actionId => blocksModel.press(actionId)
    }

    // The form a press asked for; closing it any way drops it.
    InteractiveModalDialog {
        id: modal
        form: blocksModel.form
        onClosed: blocksModel.closeForm()
    }
    Connections {
        target: blocksModel
        // Centred on the window, placed when it opens: a row of the timeline may be made before it
        // stands in a window, and the overlay read then would stay empty.
        function onFormChanged() {
            if (!blocksModel.form) return
            modal.parent = root.Window.window ? root.Window.window.contentItem : root
            modal.open()
        }
    }
}
