import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The first page: waits while the stored session is checked, then offers sign-in and registration.
Page {
    id: page
    property int pageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    WelcomeScreenModel {
        id: model
        pageId: page.pageId
        onSessionEndedBanner: text => SnackBar.show(text, 5000)
    }

    BusySpinner {
        objectName: "welcomeProgress"
        anchors.centerIn: parent
        visible: !model.showOffer
        running: visible
    }

    // Made once the check is over and there is something to offer: a stored session goes to the
    // main screen without ever showing it.
    Loader {
        objectName: "welcomeOffer"
        active: model.showOffer
        visible: active
        anchors.centerIn: parent
        width: Math.min(360, page.width - 48)
        sourceComponent: ColumnLayout {
            spacing: 0

            AppLogo {
                objectName: "welcomeLogo"
                size: 120
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                text: "Quorvalin"
                color: Theme.scheme.onSurface
                font.pixelSize: Theme.sp(32)
                font.weight: Font.Bold
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
            }
            AppText {
                text: "Общайтесь, работайте, создавайте"
                textStyle: Theme.bodyMedium
                horizontalAlignment: Text.AlignHCenter
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
            }
            AuthButton {
                objectName: "signInButton"
                text: "Войти"
                iconName: "login"
                isPrimary: true
                Layout.fillWidth: true
                Layout.topMargin: 48
                onClicked: Navigator.push("LoginScreen")
            }
            AuthButton {
                objectName: "registerButton"
                text: "Создать аккаунт"
                iconName: "person_add"
                isPrimary: false
                Layout.fillWidth: true
                Layout.topMargin: 16
                onClicked: Navigator.push("RegistrationFlowScreen")
            }
        }
    }
}
