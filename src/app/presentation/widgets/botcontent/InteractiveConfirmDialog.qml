import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// What a bot asks the reader to confirm before a press goes out. Only the confirm button sends.
Dialog {
    id: dialog
    padding: 20

    property var element: ({})
    signal confirmed(string actionId)

    function ask(element) {
        dialog.element = element
        dialog.open()
    }

    objectName: "interactiveConfirmDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 32 : 360)
    modal: true
    title: dialog.element.confirmTitle || ""
    background: Rectangle { radius: 12; color: Theme.scheme.surface }
    header: AppText { text: dialog.title; textFormat: Text.PlainText; textStyle: Theme.labelLarge; padding: 20; bottomPadding: 0 }
    contentItem: AppText { text: dialog.element.confirmText || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap }
    footer: AppDialogButtonBox {
        background: null
        Button {
            objectName: "interactiveConfirmCancel"
            text: dialog.element.cancelLabel || ""
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            id: confirmButton
            objectName: "interactiveConfirmAccept"
            text: dialog.element.confirmLabel || ""
            DialogButtonBox.buttonRole: Dialog.AcceptRole
            contentItem: Text {
                text: confirmButton.text
                textFormat: Text.PlainText
                color: Theme.onAccent
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 6
                color: dialog.element.style === "danger" ? Theme.danger : Theme.deepAccent
            }
        }
    }
    onAccepted: dialog.confirmed(dialog.element.actionId)
}
