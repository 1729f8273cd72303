import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// Password recovery in three steps: the address, the code with the new password, the confirmation.
Page {
    id: page
    property int pageId: 0
    // The sign-in form that opened the recovery: after a reset it is replaced by a fresh one, so
    // neither its old failure text nor the old password stays.
    property int signInPageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    PasswordRecoveryScreenModel {
        id: recovery
        objectName: "recoveryModel"
        onCodeResent: SnackBar.show("Код отправлен повторно", 4000)
        onCodeEntryRequested: AfterFrame.run(page, pins.focusFirst)
    }

    header: AppBar {
        visible: recovery.step !== "success"
        title: recovery.step === "enterEmail" ? "Восстановление пароля" : "Новый пароль"
        backEnabled: !(recovery.step === "enterPinAndPassword" && recovery.loading)
        popOnBack: recovery.step === "enterEmail"
        onBackClicked: if (recovery.step !== "enterEmail") recovery.goBackToEmail()
    }

    ColumnLayout {
        visible: recovery.step === "enterEmail"
        anchors.centerIn: parent
        width: Math.min(400, page.width - 48)
        spacing: 12
        MaterialIcon { name: "lock_reset"; size: 64; color: Theme.accent; Layout.alignment: Qt.AlignHCenter }
        AppText { text: "Забыли пароль?"; textStyle: Theme.displayMedium; Layout.alignment: Qt.AlignHCenter }
        AppText {
            text: "Введите email, указанный при регистрации.\nМы отправим код для сброса пароля."
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
        }
        AuthTextField {
            id: email
            objectName: "recoveryEmail"
            label: "Email"
            hint: "Введите email"
            prefixIcon: "mail"
            autofocus: true
            enabled: !recovery.loading
            errorText: recovery.emailError
            Layout.fillWidth: true
            onSubmitted: recovery.requestPin(email.text)
        }
        ErrorMessageBanner { visible: recovery.error.length > 0; message: recovery.error; Layout.fillWidth: true }
        AuthButton {
            objectName: "sendCodeButton"
            text: "Отправить код"
            isLoading: recovery.loading
            Layout.fillWidth: true
            onClicked: recovery.requestPin(email.text)
        }
    }

    ColumnLayout {
        visible: recovery.step === "enterPinAndPassword"
        anchors.centerIn: parent
        width: Math.min(400, page.width - 48)
        spacing: 12
        MaterialIcon { name: "mark_email_read"; size: 64; color: Theme.accent; Layout.alignment: Qt.AlignHCenter }
        AppText { text: "Введите код"; textStyle: Theme.displayMedium; Layout.alignment: Qt.AlignHCenter }
        AppText {
            text: "Если аккаунт с адресом " + recovery.recoveryEmail + " существует, мы отправили 4-значный код.\nКод действителен 15 минут."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        PinBoxes { id: pins; model: recovery.pin; enabledBoxes: !recovery.loading; Layout.alignment: Qt.AlignHCenter }
        PasswordField {
            id: newPassword
            objectName: "newPassword"
            label: "Новый пароль"
            hint: "Минимум 8 символов"
            enabled: !recovery.loading
            errorText: recovery.passwordError
            Layout.fillWidth: true
            onTextChanged: recovery.recheck(newPassword.text, confirmation.text)
            onSubmitted: confirmation.field.forceActiveFocus()
        }
        PasswordField {
            id: confirmation
            objectName: "confirmPassword"
            label: "Подтвердите пароль"
            hint: "Введите пароль ещё раз"
            enabled: !recovery.loading
            errorText: recovery.confirmError
            Layout.fillWidth: true
            onTextChanged: recovery.recheck(newPassword.text, confirmation.text)
            onSubmitted: recovery.requestReset(newPassword.text, confirmation.text)
        }
        ErrorMessageBanner { visible: recovery.error.length > 0; message: recovery.error; Layout.fillWidth: true }
        AuthButton {
            objectName: "resetButton"
            text: "Сбросить пароль"
            isLoading: recovery.loading
            Layout.fillWidth: true
            onClicked: recovery.requestReset(newPassword.text, confirmation.text)
        }
        AuthTextButton {
            objectName: "resendButton"
            text: recovery.resending ? "…" : recovery.resendLabel
            enabled: recovery.canResend
            Layout.alignment: Qt.AlignHCenter
            onClicked: recovery.requestResend()
        }
    }

    ColumnLayout {
        visible: recovery.step === "success"
        anchors.centerIn: parent
        width: Math.min(400, page.width - 48)
        spacing: 12
        MaterialIcon { name: "check_circle"; size: 64; color: Theme.success; Layout.alignment: Qt.AlignHCenter }
        AppText { text: "Пароль изменён"; textStyle: Theme.displayMedium; Layout.alignment: Qt.AlignHCenter }
        AppText {
            text: "Все активные сессии завершены.\nВойдите с новым паролем."
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
        }
        AuthButton {
            objectName: "backToSignIn"
            text: "Войти"
            iconName: "login"
            Layout.fillWidth: true
            onClicked: {
                if (Navigator.isShown(page.signInPageId)) Navigator.replaceShown(page.signInPageId, "LoginScreen")
                else Navigator.pop()
            }
        }
    }
}
