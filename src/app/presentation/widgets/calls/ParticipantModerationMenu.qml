pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The moderation rows of one participant: microphone, camera, screen share and removal (after a
// confirmation). The rules and the notices are the model's; `closeRequested` asks the sheet around
// the menu (if any) to close after a mute or a removal.
ColumnLayout {
    id: menu

    property alias displayName: menuModel.displayName
    property alias userId: menuModel.userId
    property alias isGuest: menuModel.isGuest
    property alias isMicMuted: menuModel.isMicMuted
    property alias isCameraOff: menuModel.isCameraOff
    property alias isScreenSharing: menuModel.isScreenSharing
    readonly property alias model: menuModel
    signal closeRequested()

    spacing: 0

    ParticipantModerationMenuModel {
        id: menuModel
        onApplied: menu.closeRequested()
        onRemovalEnded: {
            confirm.close()
            menu.closeRequested()
        }
    }

    component ModerationRow: ItemDelegate {
        id: row
        property string iconName
        property color tint: Theme.scheme.onSurface
        Layout.fillWidth: true
        Layout.preferredHeight: 40
        opacity: row.enabled ? 1 : 0.38
        contentItem: RowLayout {
            spacing: 12
            MaterialIcon { name: row.iconName; color: row.tint; size: 20 }
            Text {
                Layout.fillWidth: true
                text: row.text
                color: row.tint
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }
        background: Rectangle { color: row.hovered && row.enabled ? Theme.hoverOverlay : "transparent" }
    }

    ModerationRow {
        objectName: "moderationMicrophone"
        iconName: "mic_off"
        text: menuModel.microphoneText
        enabled: menuModel.microphoneEnabled
        onClicked: menuModel.muteMicrophone()
    }
    ModerationRow {
        objectName: "moderationCamera"
        iconName: "videocam_off"
        text: menuModel.cameraText
        enabled: menuModel.cameraEnabled
        onClicked: menuModel.muteCamera()
    }
    ModerationRow {
        objectName: "moderationScreen"
        iconName: "stop_screen_share"
        text: menuModel.screenText
        enabled: menuModel.screenEnabled
        onClicked: menuModel.stopScreen()
    }
    ModerationRow {
        objectName: "moderationRemove"
        iconName: "person_remove"
        tint: Theme.danger
        text: "Удалить из звонка"
        enabled: menuModel.removeEnabled
        onClicked: confirm.open()
    }

    Dialog {
        id: confirm
        objectName: "kickConfirmDialog"
        padding: 20
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, parent ? parent.width - 32 : 360)
        modal: true
        closePolicy: menuModel.removing ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        header: AppText { text: "Удалить из звонка?"; textStyle: Theme.labelLarge; padding: 20; bottomPadding: 0 }
        contentItem: AppText {
            objectName: "kickConfirmText"
            text: menuModel.removalQuestion
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: AppDialogButtonBox {
            background: null
            Button {
                objectName: "kickConfirmCancel"
                text: "Отмена"
                enabled: !menuModel.removing
                onClicked: confirm.close()
            }
            Button {
                id: removeButton
                objectName: "kickConfirmRemove"
                text: "Удалить"
                enabled: !menuModel.removing
                onClicked: menuModel.remove()
                // While the removal runs, a spinner stands where the text was.
                contentItem: Text {
                    text: removeButton.text
                    color: menuModel.removing ? "transparent" : Theme.onAccent
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    BusySpinner {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        visible: menuModel.removing
                        running: visible
                    }
                }
                background: Rectangle { radius: 6; color: Theme.danger }
            }
        }
    }
}
