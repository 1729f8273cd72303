import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The full-page progress view of the start, and its error form with a retry button.
Rectangle {
    id: root
    property string message: ""
    property string error: ""
    property bool canRetry: false

    signal retry()

    color: Theme.components.pageBackground

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        spacing: 16

        AppLogo {
            size: 80
            Layout.alignment: Qt.AlignHCenter
        }
        BusySpinner {
            objectName: "loadingProgress"
            visible: root.error.length === 0
            running: visible
            palette.dark: Theme.accent
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            objectName: "loadingMessage"
            visible: root.error.length === 0
            text: root.message.length > 0 ? root.message : "Загрузка..."
            textStyle: Theme.bodyMedium
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
        }
        MaterialIcon {
            visible: root.error.length > 0
            name: "error_outline"
            size: 48
            color: Theme.danger
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            objectName: "loadingError"
            visible: root.error.length > 0
            text: root.error
            fallbackColor: Theme.danger
            textStyle: Theme.labelLarge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        AuthButton {
            objectName: "retryButton"
            visible: root.error.length > 0
            text: "Повторить"
            iconName: "refresh"
            hasAction: root.canRetry
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 200
            onClicked: root.retry()
        }
    }
}
