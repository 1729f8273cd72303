import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// Offered when the sign-in meets an account waiting for deletion.
Dialog {
    id: dialog
    padding: 20
    signal answered(bool restore)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    // Escape answers like "Отмена"; a click beside the dialog does not answer.
    closePolicy: Popup.CloseOnEscape
    title: "Аккаунт ожидает удаления"
    background: Rectangle { radius: 12; color: Theme.scheme.surface }
    header: AppText { text: dialog.title; textStyle: Theme.displaySmall; wrapMode: Text.Wrap; padding: 20; bottomPadding: 0 }
    contentItem: AppText {
        text: "Этот аккаунт помечен на удаление. Вы можете восстановить его и продолжить работу как обычно."
        wrapMode: Text.Wrap
    }
    footer: AppDialogButtonBox {
        background: null
        Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
        Button { objectName: "restoreButton"; text: "Восстановить"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
    }
    onAccepted: answered(true)
    onRejected: answered(false)
}
