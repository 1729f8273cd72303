pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The voice channel the user is in, at the foot of the conversation list: its name, the head
// count, the connection (a failure in red, connecting in amber, connected in green with the link's
// quality and the time), and the microphone, camera, devices, open and disconnect buttons. Without
// a channel (and without a failure to read) it takes no room.
Rectangle {
    id: bar

    // The channel's page is asked for; the list opens it.
    signal openChannelRequested(string channelId)

    readonly property alias model: barModel
    readonly property color statusColour: barModel.status === "error" ? Theme.danger
                                        : barModel.status === "connecting" ? Theme.warning : Theme.success

    visible: barModel.shown
    implicitHeight: barModel.shown ? content.implicitHeight + 16 : 0
    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    height: implicitHeight
    clip: true
    color: Qt.alpha(statusColour, 0.1)

    VoiceChannelBarModel { id: barModel }

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.components.divider }

    component BarButton: AbstractButton {
        id: button
        property string iconName
        property color tint: Theme.appColors.mutedText
        property bool destructive: false
        property string tip
        implicitWidth: 32
        implicitHeight: 32
        hoverEnabled: true
        Accessible.name: tip
        ToolTip.visible: hovered
        ToolTip.text: tip
        ToolTip.delay: 300
        background: Rectangle {
            radius: 6
            color: button.enabled && (button.hovered || button.down)
                   ? Qt.alpha(button.destructive ? Theme.danger : button.tint, button.down ? 0.16 : button.destructive ? 0.12 : 0.1)
                   : "transparent"
        }
        contentItem: MaterialIcon {
            name: button.iconName
            size: 18
            color: button.tint
            opacity: button.enabled ? 1 : 0.4
        }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        anchors.leftMargin: 12
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            MaterialIcon { name: "volume_up"; size: 16; color: bar.statusColour }
            Text {
                objectName: "voiceBarTitle"
                Layout.fillWidth: true
                text: barModel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.scheme.onSurface
            }
            Text {
                objectName: "voiceBarCount"
                visible: text.length > 0
                text: barModel.countText
                font.pixelSize: 12
                color: Theme.appColors.mutedText
            }
        }

        RowLayout {
            objectName: "voiceBarStatus"
            Layout.fillWidth: true
            visible: barModel.status.length > 0
            spacing: 6
            MaterialIcon {
                visible: barModel.status === "error"
                name: "error_outline"
                size: 14
                color: Theme.danger
            }
            BusySpinner {
                visible: barModel.status === "connecting"
                running: visible
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
            }
            MaterialIcon {
                objectName: "voiceBarQuality"
                visible: barModel.status === "connected"
                // The link's quality by colour: green, amber, red.
                name: "signal_cellular_alt"
                size: 14
                color: barModel.quality === "low" ? Theme.danger : barModel.quality === "medium" ? Theme.warning : Theme.success
            }
            Text {
                objectName: "voiceBarStatusText"
                Layout.fillWidth: barModel.status !== "connected"
                text: barModel.status === "error" ? barModel.errorText
                    : barModel.status === "connecting" ? "Подключение..." : "Подключён"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: bar.statusColour
            }
            Text {
                objectName: "voiceBarTime"
                visible: barModel.status === "connected"
                Layout.fillWidth: true
                text: barModel.elapsedText
                font.pixelSize: 12
                color: Theme.appColors.mutedText
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 2
            BarButton {
                objectName: "voiceBarMic"
                enabled: barModel.inChannel
                iconName: barModel.isMicMuted ? "mic_off" : "mic"
                tint: barModel.isMicMuted ? Theme.danger : Theme.success
                tip: barModel.isMicMuted ? "Включить микрофон" : "Выключить микрофон"
                onClicked: barModel.toggleMic()
            }
            BarButton {
                objectName: "voiceBarCamera"
                enabled: barModel.inChannel
                iconName: barModel.isCameraPaused ? "videocam_off" : "videocam"
                tint: barModel.isCameraPaused ? Theme.appColors.mutedText : Theme.success
                tip: barModel.isCameraPaused ? "Включить камеру" : "Выключить камеру"
                onClicked: barModel.toggleCamera()
            }
            BarButton {
                id: devicesButton
                objectName: "voiceBarDevices"
                enabled: barModel.inChannel
                iconName: "settings"
                tip: "Настройки устройств"
                onClicked: devicePopup.open()
            }
            BarButton {
                objectName: "voiceBarOpen"
                enabled: barModel.inChannel
                iconName: "open_in_full"
                tip: "Открыть канал"
                onClicked: bar.openChannelRequested(barModel.channelId)
            }
            Item { Layout.fillWidth: true }
            BarButton {
                objectName: "voiceBarDisconnect"
                enabled: !barModel.leaving
                iconName: "call_end"
                tint: Theme.danger
                destructive: true
                tip: "Отключиться"
                onClicked: barModel.leave()
            }
        }
    }

    // The device pickers, opened just above the bar's button.
    Popup {
        id: devicePopup
        objectName: "voiceBarDevicePopup"
        parent: devicesButton
        width: 320
        x: 0
        y: -height - 8
        padding: 16
        background: Rectangle { radius: 12; color: Theme.scheme.surface; border.color: Theme.scheme.outlineVariant }
        // The pickers are made when the popup first opens, by address (the pragma above): the bar
        // stands under the conversation list for the whole call, and few calls open them.
        contentItem: Loader {}
        onAboutToShow: {
            const pickers = devicePopup.contentItem as Loader;
            if (pickers.item) return;
            pickers.setSource("DeviceSelectionBody.qml", { provider: RtcProvider });
            (pickers.item as DeviceSelectionBody).open = Qt.binding(() => devicePopup.opened)
        }
    }
}
