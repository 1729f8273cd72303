pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The chain of dialogs of an account deletion over the profile editor.
Item {
    id: flow
    property int pageId: 0
    signal finished()

    DeleteAccountFlowScreenModel {
        id: flowModel
        onNotice: text => SnackBar.show(text, 4000)
        onPasswordRejected: password.text = ""
        onStageChanged: if (stage === "done") flow.finished()
    }

    Dialog {
        id: confirmDialog
        objectName: "deleteConfirmDialog"
        padding: 20
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 400
        modal: true
        visible: flowModel.stage === "confirm"
        title: "Удалить аккаунт?"
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        header: AppText { text: confirmDialog.title; textStyle: Theme.displaySmall; wrapMode: Text.Wrap; padding: 20; bottomPadding: 0 }
        contentItem: AppText {
            text: "Аккаунт будет помечен на удаление. В течение 30 дней вы сможете восстановить его, войдя снова. После этого данные будут удалены безвозвратно."
            wrapMode: Text.Wrap
        }
        footer: AppDialogButtonBox {
            background: null
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { text: "Продолжить"; palette.buttonText: Theme.danger; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: flowModel.confirm(Navigator.isShown(flow.pageId))
        onRejected: flowModel.confirm(false)
    }

    Dialog {
        id: passwordDialog
        objectName: "deletePasswordDialog"
        padding: 20
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 400
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: flowModel.stage === "password"
        title: "Подтвердите пароль"
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        header: AppText { text: passwordDialog.title; textStyle: Theme.displaySmall; wrapMode: Text.Wrap; padding: 20; bottomPadding: 0 }
        // The password is what the user came to type: the keyboard goes there at once.
        onOpened: password.field.forceActiveFocus()
        // The form is the dialog's one child (not its contentItem), so its field can have an id.
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            AppText { text: "Чтобы удалить аккаунт, введите пароль ещё раз."; wrapMode: Text.Wrap; Layout.fillWidth: true }
            PasswordField {
                id: password
                label: "Пароль"
                enabled: !flowModel.submitting
                Layout.fillWidth: true
                onSubmitted: flowModel.submitPassword(text)
            }
            Text { visible: flowModel.passwordError.length > 0; text: flowModel.passwordError; color: Theme.danger; wrapMode: Text.Wrap; Layout.fillWidth: true }
            // Escape answers like "Отмена" (the stage, not the popup, decides whether it shows).
            Shortcut {
                sequence: "Esc"
                enabled: passwordDialog.visible && !flowModel.submitting
                onActivated: flowModel.cancelPassword()
            }
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            Button { text: "Отмена"; enabled: !flowModel.submitting; Layout.bottomMargin: 12; onClicked: flowModel.cancelPassword() }
            Button {
                objectName: "deleteSubmit"
                enabled: !flowModel.submitting
                text: flowModel.submitting ? "" : "Удалить"
                palette.buttonText: Theme.danger
                Layout.rightMargin: 12
                Layout.bottomMargin: 12
                BusySpinner { anchors.centerIn: parent; visible: flowModel.submitting; running: visible; width: 20; height: 20 }
                onClicked: flowModel.submitPassword(password.text)
            }
        }
    }

    Dialog {
        id: successDialog
        padding: 20
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 400
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: flowModel.stage === "success"
        title: "Аккаунт удалён"
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        header: AppText { text: successDialog.title; textStyle: Theme.displaySmall; wrapMode: Text.Wrap; padding: 20; bottomPadding: 0 }
        contentItem: AppText { text: flowModel.successText; wrapMode: Text.Wrap }
        footer: AppDialogButtonBox {
            background: null
            Button { text: "OK"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: flowModel.acknowledgeSuccess()
    }

    Dialog {
        id: ownedSpacesDialog
        padding: 20
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 360
        modal: true
        visible: flowModel.stage === "ownedSpaces"
        title: "Передайте владение пространствами"
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        header: AppText { text: ownedSpacesDialog.title; textStyle: Theme.displaySmall; wrapMode: Text.Wrap; padding: 20; bottomPadding: 0 }
        ColumnLayout {
            anchors.fill: parent
            AppText {
                text: "Перед удалением аккаунта нужно передать владение этими пространствами другому участнику или удалить их:"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: flowModel.blockingSpaces
                delegate: ItemDelegate {
                    id: blockingSpace
                    required property var modelData
                    Layout.fillWidth: true
                    enabled: modelData.clickable
                    contentItem: RowLayout {
                        ColumnLayout {
                            AppText { text: blockingSpace.modelData.name }
                            AppText {
                                text: blockingSpace.modelData.members
                                textStyle: Theme.bodySmall
                                color: Theme.appColors.mutedText
                            }
                        }
                        Item { Layout.fillWidth: true }
                        MaterialIcon { name: "chevron_right"; visible: blockingSpace.modelData.clickable }
                    }
                    onClicked: {
                        const spaceId = modelData.spaceId
                        flowModel.closeOwnedSpaces()
                        AfterFrame.run(flow, () => Navigator.push("EditSpaceScreen", { spaceId: spaceId }))
                    }
                }
            }
        }
        footer: AppDialogButtonBox {
            background: null
            Button { text: "Закрыть"; DialogButtonBox.buttonRole: Dialog.RejectRole }
        }
        onRejected: flowModel.closeOwnedSpaces()
    }
}
