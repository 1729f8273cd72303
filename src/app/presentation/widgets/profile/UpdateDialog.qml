import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The update dialog: follows the update holder's status while it is open. A mandatory update
// cannot be dismissed.
Dialog {
    id: dialog
    padding: 20

    modal: true
    width: 360
    anchors.centerIn: Overlay.overlay
    closePolicy: AppUpdateProvider.mandatory ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    title: AppUpdateProvider.dialogTitle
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
            text: "Версия " + AppUpdateProvider.version
            textStyle: Theme.bodyLarge
        }
        AppText {
            visible: AppUpdateProvider.releaseNotes.length > 0
            text: AppUpdateProvider.releaseNotes
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 12
        }
        AppText {
            visible: AppUpdateProvider.mandatory
            text: "Для продолжения работы необходимо обновить приложение."
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 12
        }
        ProgressBar {
            visible: AppUpdateProvider.status === "downloading"
            from: 0; to: 1
            value: AppUpdateProvider.progress / 100
            Layout.fillWidth: true
            Layout.topMargin: 16
        }
        AppText {
            visible: AppUpdateProvider.status === "downloading"
            text: Math.round(AppUpdateProvider.progress) + "%"
            textStyle: Theme.bodySmall
            Layout.alignment: Qt.AlignHCenter
        }
        AppText {
            objectName: "updateError"
            visible: AppUpdateProvider.status === "error" && AppUpdateProvider.errorText.length > 0
            text: AppUpdateProvider.errorText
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
        // As a script array: qmllint knows no array methods on a C++ string list.
        readonly property var offered: AppUpdateProvider.dialogButtons
        visible: offered.indexOf(kind) >= 0
        enabled: kind !== "busy"
        text: ({ later: "Позже", update: "Обновить", restart: "Перезапустить", close: "Закрыть",
                 retry: "Повторить", busy: "" })[kind]
        contentItem: Text {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: button.kind === "busy" ? "" : button.text
            color: button.filled ? Theme.onAccent : Theme.accent
            font.pixelSize: 14
        }
        BusySpinner {
            anchors.centerIn: parent
            visible: button.kind === "busy"
            running: visible
            width: 20; height: 20
        }
        background: Rectangle {
            radius: 8
            implicitWidth: 96
            implicitHeight: 36
            color: button.filled ? Theme.deepAccent : "transparent"
            opacity: button.enabled ? 1 : 0.6
            FocusRing { shown: button.visualFocus; radius: 11 }
        }
    }

    function choose(kind: string) {
        if (kind === "later") { AppUpdateProvider.dismiss(); dialog.close() }
        else if (kind === "close") dialog.close()
        else if (kind === "update" || kind === "retry") AppUpdateProvider.startDownload()
        else if (kind === "restart") AppUpdateProvider.installAndRestart()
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
            DialogButton { kind: "later"; onClicked: dialog.choose(kind) }
            DialogButton { kind: "close"; onClicked: dialog.choose(kind) }
            DialogButton { kind: "update"; onClicked: dialog.choose(kind) }
            DialogButton { kind: "retry"; onClicked: dialog.choose(kind) }
            DialogButton { kind: "busy" }
            DialogButton { kind: "restart"; onClicked: dialog.choose(kind) }
        }
    }
}
