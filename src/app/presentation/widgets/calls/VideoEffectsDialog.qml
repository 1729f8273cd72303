import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The camera's background: blur is the operating system's camera setting (a button opens it where
// the platform has that page), and a picture of one's own comes later. The effects holder observes
// the camera while the dialog is open.
Dialog {
    id: dialog

    objectName: "videoEffectsDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    modal: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: sheet.opened()
    onClosed: sheet.closed()
    background: Rectangle { radius: 12; color: Theme.components.dialogBackground }

    VideoEffectsSheetModel { id: sheet }

    // Its parts are named, so it is made at once rather than deferred; no style replaces it.
    contentItem: ColumnLayout { // qmllint disable
        spacing: 16
        RowLayout {
            spacing: 8
            MaterialIcon { name: "blur_on"; size: 22; color: Theme.accent }
            AppText { text: "Фон камеры"; textStyle: Theme.labelLarge }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon { Layout.alignment: Qt.AlignTop; name: "tune"; size: 20; color: Theme.accent }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText { text: "Windows Studio Effects"; textStyle: Theme.bodyLarge; font.weight: Font.DemiBold }
                AppText {
                    Layout.fillWidth: true
                    text: "На Copilot+ PC с NPU размытие включается в настройках камеры Windows и применяется автоматически во всех приложениях."
                    textStyle: Theme.bodySmall
                    wrapMode: Text.Wrap
                }
            }
        }
        Button {
            objectName: "videoEffectsOpenSettings"
            visible: sheet.canOpenCameraSettings
            flat: true
            icon.name: "settings"
            text: "Открыть настройки камеры"
            onClicked: sheet.openCameraSettings()
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: note.implicitHeight + 20
            radius: 8
            color: Theme.scheme.surfaceContainerHigh
            RowLayout {
                id: note
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                MaterialIcon { name: "image"; size: 18; color: Theme.appColors.mutedText }
                AppText {
                    Layout.fillWidth: true
                    text: "Свой фон (картинкой) — в следующем обновлении"
                    textStyle: Theme.bodySmall
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
