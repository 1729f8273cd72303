import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Отладочные логи": the log file switch, the size of the stored logs, saving copies and clearing.
Page {
    id: page
    property int pageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    DebugLogsScreenModel {
        id: logs
        onNotice: (text, persistent) => {
            if (!Navigator.isShown(page.pageId)) return
            if (persistent) SnackBar.show(text, 0, "Показать", () => logs.revealLastCopy())
            else SnackBar.show(text, 4000)
        }
    }
    Component.onCompleted: logs.start()

    header: AppBar { title: "Отладочные логи" }

    BusySpinner { anchors.centerIn: parent; visible: logs.loading; running: visible }

    ColumnLayout {
        visible: !logs.loading
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 24
        width: Math.min(560, page.width - 32)
        spacing: 12

        AppText { text: "Файловое логирование"; textStyle: Theme.displaySmall }
        AppText {
            text: "Записывает все отладочные сообщения в файл. Полезно для диагностики проблем в production."
            textStyle: Theme.bodySmall
            color: Theme.appColors.mutedText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                // Stretching texts let the column take the row's width, so the switch sits at its end.
                AppText { text: "Включить логирование в файл"; textStyle: Theme.bodyLarge; Layout.fillWidth: true }
                AppText {
                    objectName: "logSize"
                    text: "Размер логов: " + logs.sizeText
                    textStyle: Theme.bodySmall
                    color: Theme.appColors.mutedText
                    Layout.fillWidth: true
                }
            }
            Switch {
                objectName: "logSwitch"
                checked: logs.enabled
                onToggled: logs.setEnabled(checked)
            }
        }
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            AuthButton {
                text: "Скачать логи"
                iconName: "download"
                isPrimary: false
                // The same basis for both buttons, so they share the row equally whatever their content.
                Layout.preferredWidth: 1
                Layout.fillWidth: true
                onClicked: logs.save()
            }
            Button {
                id: clearLogsButton
                Layout.preferredWidth: 1
                Layout.fillWidth: true
                implicitHeight: 50
                contentItem: RowLayout {
                    Item { Layout.fillWidth: true }
                    MaterialIcon { name: "delete"; color: Theme.danger }
                    Text { text: "Очистить"; color: Theme.danger; font.pixelSize: 15 }
                    Item { Layout.fillWidth: true }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.scheme.surface
                    border.color: Theme.scheme.outline
                    FocusRing { shown: clearLogsButton.visualFocus; radius: 11 }
                }
                onClicked: logs.clear()
            }
        }
        AppText {
            text: "Логи хранятся в Application Support и автоматически ротируются при 5 MB."
            textStyle: Theme.bodySmall
            color: Theme.appColors.mutedText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
