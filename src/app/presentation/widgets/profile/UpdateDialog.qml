import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The update dialog: follows the update holder's status while it is open. A mandatory update
// cannot be dismissed.
Dialog {
    id: dialog
    property var updates: AppUpdateProvider

    modal: true
    width: 360
    anchors.centerIn: Overlay.overlay
    closePolicy: updates.mandatory ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    title: updates.dialogTitle
    background: Rectangle { radius: 12; color: Theme.scheme.surface }
    header: AppText {
        text: dialog.title
        textStyle: Theme.displaySmall
        padding: 20
        bottomPadding: 0
    }

    contentItem: ColumnLayout {
        spacing: 0
        AppText {
            objectName: "updateVersion"
            text: "Версия " + dialog.updates.version
            textStyle: Theme.bodyLarge
        }
        AppText {
            visible: dialog.updates.releaseNotes.length > 0
            text: dialog.updates.releaseNotes
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 12
        }
        AppText {
            visible: dialog.updates.mandatory
            text: "Для продолжения работы необходимо обновить приложение."
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 12
        }
        ProgressBar {
            visible: dialog.updates.status === "downloading"
            from: 0; to: 1
            value: dialog.updates.progress / 100
            Layout.fillWidth: true
            Layout.topMargin: 16
        }
        AppText {
            visible: dialog.updates.status === "downloading"
            text: Math.round(dialog.updates.progress) + "%"
            textStyle: Theme.bodySmall
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            objectName: "updateError"
            visible: dialog.updates.status === "error" && dialog.updates.errorText.length > 0
            text: dialog.updates.errorText
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 12
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Repeater {
            model: dialog.updates.dialogButtons
            delegate: Button {
                required property string modelData
                objectName: "updateButton_" + modelData
                readonly property bool filled: modelData !== "later" && modelData !== "close"
                enabled: modelData !== "busy"
                text: ({ later: "Позже", update: "Обновить", restart: "Перезапустить", close: "Закрыть",
                         retry: "Повторить", busy: "" })[modelData]
                Layout.bottomMargin: 16
                Layout.rightMargin: index === dialog.updates.dialogButtons.length - 1 ? 16 : 0
                contentItem: Item {
                    implicitWidth: modelData === "busy" ? 20 : label.implicitWidth
                    implicitHeight: 20
                    Text {
                        id: label
                        anchors.centerIn: parent
                        visible: modelData !== "busy"
                        text: parent.parent.text
                        color: parent.parent.filled ? "#FFFFFF" : Theme.accent
                        font.pixelSize: 14
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: modelData === "busy"
                        running: visible
                        width: 20; height: 20
                    }
                }
                background: Rectangle {
                    radius: 8
                    implicitWidth: 96
                    implicitHeight: 36
                    color: parent.filled ? Theme.deepAccent : "transparent"
                    opacity: parent.enabled ? 1 : 0.6
                }
                onClicked: {
                    if (modelData === "later") { dialog.updates.dismiss(); dialog.close() }
                    else if (modelData === "close") dialog.close()
                    else if (modelData === "update" || modelData === "retry") dialog.updates.startDownload()
                    else if (modelData === "restart") dialog.updates.installAndRestart()
                }
            }
        }
    }
}
