pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Пригласить по email": one address at a time; the dialog stays open for the next one.
Dialog {
    id: dialog
    objectName: "invitePeopleDialog"
    property string spaceId: ""
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(468, parent ? parent.width - 32 : 468)
    title: "Пригласить по email"
    closePolicy: form.busy ? Popup.NoAutoClose : Popup.CloseOnEscape

    InviteEmailFormModel { id: form; spaceId: dialog.spaceId }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        AuthTextField {
            objectName: "inviteEmailField"
            label: "Email"
            hint: "name@example.com"
            text: form.email
            enabled: !form.busy
            errorText: form.fieldError
            inputMethodHints: Qt.ImhEmailCharactersOnly
            Layout.fillWidth: true
            onTextChanged: form.email = text
            onSubmitted: form.send()
        }
        ErrorMessageBanner { visible: form.errorText.length > 0; message: form.errorText; Layout.fillWidth: true }
        AuthButton {
            objectName: "sendInviteButton"
            text: "Отправить приглашение"
            iconName: "send"
            isLoading: form.busy
            Layout.alignment: Qt.AlignRight
            onClicked: form.send()
        }
    }
    footer: AppDialogButtonBox {
        Button { text: "Закрыть"; enabled: !form.busy; DialogButtonBox.buttonRole: Dialog.RejectRole }
    }
}
