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

    // One button per kind, shown while the status offers it. Fixed buttons rather than a Repeater
    // over `dialogButtons`: the holder notifies every 200 ms during a download, and a Repeater would
    // rebuild its buttons each time under the layout that is placing them (a crash in Qt 6.4).
    component DialogButton: Button {
        id: button
        required property string kind
        readonly property bool filled: kind !== "later" && kind !== "close"
        objectName: "updateButton_" + kind
        visible: dialog.updates.dialogButtons.indexOf(kind) >= 0
        enabled: kind !== "busy"
        text: ({ later: "Позже", update: "Обновить", restart: "Перезапустить", close: "Закрыть",
                 retry: "Повторить", busy: "" })[kind]
        contentItem: Item {
            implicitWidth: button.kind === "busy" ? 20 : label.implicitWidth
            implicitHeight: 20
            Text {
                id: label
                anchors.centerIn: parent
                visible: button.kind !== "busy"
                text: button.text
                color: button.filled ? "#FFFFFF" : Theme.accent
                font.pixelSize: 14
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: button.kind === "busy"
                running: visible
                width: 20; height: 20
            }
        }
        background: Rectangle {
            radius: 8
            implicitWidth: 96
            implicitHeight: 36
            color: button.filled ? Theme.deepAccent : "transparent"
            opacity: button.enabled ? 1 : 0.6
        }
        onClicked: {
            if (kind === "later") { dialog.updates.dismiss(); dialog.close() }
            else if (kind === "close") dialog.close()
            else if (kind === "update" || kind === "retry") dialog.updates.startDownload()
            else if (kind === "restart") dialog.updates.installAndRestart()
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 24
        RowLayout {
            id: buttons
            anchors.fill: parent
            anchors.margins: 16
            anchors.topMargin: 8
            spacing: 8
            Item { Layout.fillWidth: true }
            // In the order the holder lists them.
            DialogButton { kind: "later" }
            DialogButton { kind: "close" }
            DialogButton { kind: "update" }
            DialogButton { kind: "retry" }
            DialogButton { kind: "busy" }
            DialogButton { kind: "restart" }
        }
    }
}
