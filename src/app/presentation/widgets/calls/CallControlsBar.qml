pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The row of round buttons at the foot of a call: accept and decline while a call rings in,
// otherwise microphone, camera, effects, screen share, sounds, hang-up, devices and camera switch.
// What each button shows and does comes from CallControlsModel; red always means "not sent".
Item {
    id: bar

    property alias provider: controlsModel.provider
    // The sounds button and its panel follow the soundboard holder.
    property SoundboardProvider soundboard: SoundboardProvider
    readonly property alias model: controlsModel

    implicitHeight: 96
    implicitWidth: row.implicitWidth

    CallControlsModel {
        id: controlsModel
        showSoundboardButton: soundboardState.buttonShown
        soundboardReady: soundboardState.buttonEnabled
        isSoundboardMuted: bar.soundboard ? bar.soundboard.muted : false
        soundboardTooltip: bar.soundboard ? bar.soundboard.controlTooltip : ""
        onDeviceSettingsRequested: devicePopup.open()
        onSoundboardRequested: soundboardPanel.open()
        onScreenShareRequested: sourcePicker.open()
    }
    ScreenSourcePicker {
        id: sourcePicker
        onSourceChosen: function(sourceId) {
            if (bar.provider) bar.provider.requestStartScreenShare(sourceId)
        }
    }
    SoundboardPanelModel {
        id: soundboardState
        provider: bar.soundboard
    }
    SoundboardPanelDialog {
        id: soundboardPanel
        provider: bar.soundboard
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 16

        Repeater {
            model: controlsModel.controls
            delegate: AbstractButton {
                id: control
                required property var modelData
                readonly property string name: modelData.control
                readonly property bool big: name === "hangUp" || name === "accept" || name === "decline"
                readonly property bool media: name === "mic" || name === "camera" || name === "effects" || name === "screenShare"

                objectName: "callControl_" + name
                implicitWidth: big ? 72 : 56
                implicitHeight: implicitWidth
                enabled: modelData.enabled
                hoverEnabled: true
                Accessible.name: modelData.tooltip.length > 0 ? modelData.tooltip : name
                ToolTip.visible: hovered && modelData.tooltip.length > 0
                ToolTip.text: modelData.tooltip
                onClicked: controlsModel.activate(control.name)
                background: Rectangle {
                    radius: width / 2
                    color: control.name === "accept" ? Theme.success
                         : control.name === "hangUp" || control.name === "decline" ? Theme.danger
                         : control.media && !control.modelData.active ? Qt.alpha(Theme.danger, 0.8)
                         : Qt.alpha(Theme.onMedia, control.enabled ? 0.24 : 0.12)
                }
                contentItem: MaterialIcon {
                    name: control.modelData.icon
                    size: control.big ? 32 : 28
                    color: Qt.alpha(Theme.onMedia, control.enabled ? 1 : 0.5)
                }
            }
        }
    }

    Popup {
        id: devicePopup
        objectName: "devicePopup"
        width: 320
        y: -height - 8
        x: (bar.width - width) / 2
        padding: 16
        background: Rectangle { radius: 12; color: Theme.scheme.surface; border.color: Theme.scheme.outlineVariant }
        contentItem: DeviceSelectionBody {
            provider: bar.provider
            open: devicePopup.opened
        }
    }
}
