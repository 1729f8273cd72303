import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// Asks before signing out; the profile strip acts on `accepted`.
Dialog {
    id: signOutDialog
    objectName: "signOutDialog"
    padding: 20
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent.width - 32)
    modal: true
    title: "Выход"
    background: Rectangle { radius: 12; color: Theme.scheme.surface }
    header: AppText { text: signOutDialog.title; textStyle: Theme.displaySmall; padding: 20; bottomPadding: 0 }
    contentItem: AppText { text: "Вы действительно хотите выйти из аккаунта?"; wrapMode: Text.Wrap }
    footer: AppDialogButtonBox {
        background: null
        Button {
            objectName: "signOutCancel"
            text: "Отмена"
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            id: confirm
            objectName: "signOutConfirm"
            text: "Выйти"
            contentItem: Text {
                text: confirm.text
                color: Theme.danger
                font.pixelSize: 14
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
    }
}
