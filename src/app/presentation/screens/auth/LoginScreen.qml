import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Вход": e-mail and password; an account waiting for deletion is offered its restore.
Page {
    id: page
    property int pageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    LoginScreenModel {
        id: login
        onSignedIn: if (Navigator.isShown(page.pageId)) Navigator.replaceAll("AppInitializer")
        onRestoreOffered: if (Navigator.isShown(page.pageId)) restoreDialog.open(); else login.restoreAnswered(false)
    }

    header: AppBar { title: "Вход" }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(400, page.width - 48)
        spacing: 12
        AppText { text: "С возвращением!"; textStyle: Theme.displayMedium; Layout.alignment: Qt.AlignHCenter }
        AppText { text: "Войдите в свой аккаунт"; textStyle: Theme.bodyMedium; Layout.alignment: Qt.AlignHCenter }
        AuthTextField {
            id: email
            objectName: "loginEmail"
            label: "Email"
            hint: "Введите email"
            prefixIcon: "mail"
            enabled: !login.loading
            errorText: login.emailError
            field.onTextEdited: login.emailEdited()
            Layout.fillWidth: true
            Layout.topMargin: 16
        }
        PasswordField {
            id: password
            objectName: "loginPassword"
            label: "Пароль"
            hint: "Введите пароль"
            enabled: !login.loading
            errorText: login.passwordError
            field.onTextEdited: login.passwordEdited()
            Layout.fillWidth: true
            onSubmitted: login.submit(email.text, password.text)
        }
        AuthTextButton {
            text: "Забыли пароль?"
            enabled: !login.loading
            Layout.alignment: Qt.AlignRight
            // A successful reset comes back to a fresh form (no old failure, no old password).
            onClicked: Navigator.push("PasswordRecoveryFlowScreen", { signInPageId: page.pageId })
        }
        ErrorMessageBanner { objectName: "loginError"; visible: login.error.length > 0; message: login.error; Layout.fillWidth: true }
        AuthButton {
            objectName: "loginButton"
            text: "Войти"
            iconName: "login"
            isLoading: login.loading
            Layout.fillWidth: true
            onClicked: login.submit(email.text, password.text)
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            AppText { text: "Нет аккаунта? "; textStyle: Theme.bodyMedium }
            AuthTextButton {
                text: "Регистрация"
                enabled: !login.loading
                onClicked: Navigator.replaceCurrent(page.pageId, "RegisterScreen")
            }
        }
    }

    RestoreAccountDialog {
        id: restoreDialog
        onAnswered: restore => login.restoreAnswered(restore)
    }
}
