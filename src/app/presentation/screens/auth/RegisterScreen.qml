import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Создать аккаунт": nickname, e-mail, password and its confirmation. Inside the registration
// flow `pageId` is the flow's page and `hasCompletion` hands the success to the flow.
Page {
    id: page
    property int pageId: 0
    property bool hasCompletion: false
    signal registrationComplete()

    background: Rectangle { color: Theme.components.pageBackground }

    RegisterScreenModel {
        id: form
        onRegistered: {
            if (page.hasCompletion) page.registrationComplete()
            // The gate shows the main screen and, on a later sign-out, returns to the welcome page.
            else if (Navigator.isShown(page.pageId)) Navigator.replaceAll("AppInitializer")
        }
    }

    function submit() { form.submit(nickname.text, email.text, password.text, confirmation.text) }
    function edited() { form.edited(nickname.text, email.text, password.text, confirmation.text) }

    header: AppBar { title: "Создать аккаунт" }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true
        ColumnLayout {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            width: Math.min(400, page.width - 48)
            spacing: 12
            AppText { text: "Присоединяйтесь к Quorvalin"; textStyle: Theme.displayMedium; Layout.alignment: Qt.AlignHCenter }
            AppText { text: "Создайте аккаунт, чтобы начать"; textStyle: Theme.bodyMedium; Layout.alignment: Qt.AlignHCenter }
            AuthTextField {
                id: nickname
                objectName: "registerNickname"
                label: "Никнейм"
                hint: "Например: ivan_petrov"
                prefixIcon: "alternate_email"
                supportingText: "Латинские буквы, цифры и _. Это ваш уникальный идентификатор."
                enabled: !form.loading
                errorText: form.usernameError
                autofocus: true
                Layout.fillWidth: true
                Layout.topMargin: 16
                field.onTextEdited: {
                    const kept = form.filteredUsername(field.text)
                    if (kept !== field.text) {
                        const cursor = field.cursorPosition - (field.text.length - kept.length)
                        field.text = kept
                        field.cursorPosition = Math.max(0, cursor)
                    }
                    page.edited()
                }
                onSubmitted: email.field.forceActiveFocus()
            }
            AuthTextField {
                id: email
                objectName: "registerEmail"
                label: "Email"
                hint: "Введите email"
                prefixIcon: "mail"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                enabled: !form.loading
                errorText: form.emailError
                Layout.fillWidth: true
                field.onTextEdited: page.edited()
                onSubmitted: password.field.forceActiveFocus()
            }
            PasswordField {
                id: password
                objectName: "registerPassword"
                label: "Пароль"
                hint: "Придумайте пароль (мин. 8 символов)"
                enabled: !form.loading
                errorText: form.passwordError
                Layout.fillWidth: true
                field.onTextEdited: page.edited()
                onSubmitted: confirmation.field.forceActiveFocus()
            }
            PasswordField {
                id: confirmation
                objectName: "registerConfirmation"
                label: "Подтвердите пароль"
                hint: "Введите пароль ещё раз"
                enabled: !form.loading
                errorText: form.confirmError
                Layout.fillWidth: true
                field.onTextEdited: page.edited()
                onSubmitted: page.submit()
            }
            ErrorMessageBanner { objectName: "registerError"; visible: form.error.length > 0; message: form.error; Layout.fillWidth: true }
            AuthButton {
                objectName: "registerSubmit"
                text: "Создать аккаунт"
                iconName: "person_add"
                isLoading: form.loading
                Layout.fillWidth: true
                onClicked: page.submit()
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                AppText { text: "Уже есть аккаунт? "; textStyle: Theme.bodyMedium }
                AuthTextButton {
                    objectName: "registerToLogin"
                    text: "Войти"
                    enabled: !form.loading
                    onClicked: Navigator.replaceCurrent(page.pageId, "LoginScreen")
                }
            }
        }
    }
}
