import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// Shown while a stored session cannot be resumed because the service cannot be reached.
Page {
    id: page
    property int pageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    ConnectionFailureModel {
        id: model
        pageId: page.pageId
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(420, page.width - 48)
        spacing: 16

        MaterialIcon {
            name: model.noInternet ? "wifi_off" : "cloud_off"
            size: 64
            color: Theme.scheme.onSurfaceVariant
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            objectName: "failureTitle"
            text: model.noInternet ? "Нет подключения к интернету" : "Сервер временно недоступен"
            textStyle: Theme.displayMedium
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            text: "Ваша сессия сохранена, повторная попытка произойдёт автоматически."
            textStyle: Theme.bodyMedium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        BusySpinner {
            visible: model.checking
            running: visible
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignHCenter
        }
        AuthButton {
            objectName: "failureRetry"
            visible: !model.checking
            text: "Повторить"
            iconName: "refresh"
            Layout.preferredWidth: 200
            Layout.alignment: Qt.AlignHCenter
            onClicked: model.retry()
        }
        AppText {
            objectName: "failureCountdown"
            visible: !model.checking && model.secondsRemaining > 0
            text: "Автоматическая попытка через " + model.secondsRemaining + " сек."
            textStyle: Theme.bodySmall
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
