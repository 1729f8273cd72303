import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Подтвердите email": the 4-digit code from the e-mail, resending, changing the address, skipping.
Page {
    id: page
    property int pageId: 0
    property bool allowSkip: true
    property bool hasCompletion: false
    signal verificationComplete()

    background: Rectangle { color: Theme.components.pageBackground }

    EmailVerificationScreenModel {
        id: verification
        onNotice: text => SnackBar.show(text, 4000)
        onCompleted: {
            if (page.hasCompletion) page.verificationComplete()
            else if (Navigator.depth > 1) Navigator.pop()
        }
    }

    // Opened for a user who is verified already (or just became so): progress, then close.
    readonly property bool userVerified: verification.userVerified
    onUserVerifiedChanged: if (userVerified) AfterFrame.run(page, verification.completeIfVerified)
    Component.onCompleted: if (userVerified) AfterFrame.run(page, verification.completeIfVerified)

    BusySpinner {
        objectName: "verifiedProgress"
        anchors.centerIn: parent
        height: 120
        width: 120
        visible: page.userVerified
        running: visible
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: !page.userVerified
        width: Math.min(400, page.width - 48)
        spacing: 12
        MaterialIcon { name: "mail"; size: 64; color: Theme.accent; Layout.alignment: Qt.AlignHCenter }
        AppText { text: "Подтвердите email"; textStyle: Theme.displayMedium; Layout.alignment: Qt.AlignHCenter }
        // Wrapped anywhere: a long address has no spaces to break at and must not widen the page.
        AppText {
            objectName: "verificationEmail"
            text: "Код отправлен на\n" + verification.email
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
        PinBoxes { id: pins; model: verification.pin; Layout.alignment: Qt.AlignHCenter; Component.onCompleted: AfterFrame.run(pins, pins.focusFirst) }
        AuthButton {
            objectName: "verifyButton"
            text: "Подтвердить"
            isLoading: verification.verifying
            Layout.fillWidth: true
            onClicked: verification.requestVerify()
        }
        Text {
            visible: verification.error.length > 0
            text: verification.error
            color: Theme.danger
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            AuthTextButton { text: "Изменить email"; enabled: !verification.verifying; onClicked: changeDialog.open() }
            AppText { text: "|" }
            AuthTextButton {
                text: verification.resending ? "…" : "Отправить снова"
                enabled: !verification.verifying && !verification.resending
                onClicked: verification.requestResend()
            }
        }
        AuthTextButton {
            objectName: "skipVerification"
            visible: page.allowSkip && !verification.hasPendingInvitations
            text: "Пропустить"
            enabled: !verification.verifying
            Layout.alignment: Qt.AlignHCenter
            onClicked: verification.skip()
        }
    }

    Dialog {
        id: changeDialog
        padding: 20
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 400
        modal: true
        title: "Изменить email"
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        header: AppText { text: changeDialog.title; textStyle: Theme.displaySmall; wrapMode: Text.Wrap; padding: 20; bottomPadding: 0 }
        // The new address is what the dialog is for: the keyboard goes there, and its focus frame
        // shows where to type on the dialog's own colour.
        onOpened: {
            newEmail.text = ""
            newEmail.field.forceActiveFocus()
        }
        // The form is the dialog's one child (not its contentItem), so its field can have an id.
        ColumnLayout {
            anchors.fill: parent
            AppText { text: "Текущий email: " + verification.email; wrapMode: Text.WrapAnywhere; Layout.fillWidth: true }
            AuthTextField {
                id: newEmail
                label: "Новый email"
                hint: "Введите новый адрес email"
                Layout.fillWidth: true
                onSubmitted: changeDialog.accept()
            }
        }
        footer: AppDialogButtonBox {
            background: null
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { text: "Обновить"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: verification.requestChangeEmail(newEmail.text)
        // Back to the code boxes, where the (new) code is typed.
        onClosed: pins.focusFirst()
    }
}
