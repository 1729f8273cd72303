import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The moderation notices of a call page, and the dialog telling the user a moderator removed them
// from the call; "Понятно" (the only way out) closes it and asks the page to close.
Dialog {
    id: dialog

    signal acknowledged()

    objectName: "callRemovalDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 32 : 360)
    modal: true
    // One inset for the title and the text, so they start on one line.
    padding: 20
    closePolicy: Popup.NoAutoClose
    visible: notices.removedText.length > 0
    background: Rectangle { radius: 12; color: Theme.scheme.surface }
    header: AppText { text: "Вы были удалены из звонка"; textStyle: Theme.labelLarge; padding: dialog.leftPadding; bottomPadding: 0 }
    contentItem: AppText {
        objectName: "callRemovalText"
        text: notices.removedText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    footer: AppDialogButtonBox {
        background: null
        Button {
            objectName: "callRemovalUnderstood"
            text: "Понятно"
            onClicked: {
                notices.dismissRemoval()
                dialog.acknowledged()
            }
        }
    }

    CallModerationNotices { id: notices }
}
