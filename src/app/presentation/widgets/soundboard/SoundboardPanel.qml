pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The in-call sounds panel: the sounds of the call's space as tiles, the local volume and mute, and
// the stop of what plays. It keeps nothing: what it shows comes from the soundboard holder through
// SoundboardPanelModel, and every control calls the holder.
Item {
    id: panel

    // Null only where no holder is registered (a view test); the panel then shows its spinner.
    property SoundboardProvider provider: null
    signal closeRequested()

    implicitWidth: 440
    implicitHeight: 540

    SoundboardPanelModel {
        id: panelState
        provider: panel.provider
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: title with stop, mute and close; the volume row; the output hint.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 8
            spacing: 4
            AppText {
                Layout.fillWidth: true
                text: "Звуки в звонке"
                textStyle: Theme.labelLarge
                color: Theme.scheme.onSurface
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "soundboardStop"
                visible: !!panel.provider && panel.provider.isPlaying
                iconName: "stop"
                tip: "Остановить"
                onClicked: if (panel.provider) panel.provider.stop()
            }
            IconButton {
                objectName: "soundboardMute"
                iconName: !!panel.provider && panel.provider.muted ? "volume_off" : "volume_up"
                tip: !!panel.provider && panel.provider.muted ? "Включить звуки" : "Выключить звуки"
                onClicked: if (panel.provider) panel.provider.setMuted(!panel.provider.muted)
            }
            IconButton {
                objectName: "soundboardClose"
                iconName: "close"
                tip: "Закрыть"
                onClicked: panel.closeRequested()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            MaterialIcon { name: "volume_down"; size: 18; color: Theme.scheme.onSurfaceVariant }
            Slider {
                id: volumeSlider
                objectName: "soundboardVolume"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: panel.provider ? panel.provider.volume : 0
                enabled: !!panel.provider && !panel.provider.muted
                Accessible.name: "Громкость звуков"
                onMoved: if (panel.provider) panel.provider.setVolume(value)
            }
            AppText {
                objectName: "soundboardVolumeText"
                text: panelState.volumeText
                textStyle: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
            }
        }
        SoundboardInlineHint {
            objectName: "soundboardOutputHint"
            Layout.fillWidth: true
            visible: !!panel.provider && panel.provider.audioOutputUnconfirmed
            icon: "headphones"
            text: "Выбранный аудиовыход не подтверждён для soundboard."
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 8
            implicitHeight: 1
            color: Theme.scheme.outlineVariant
        }

        // Body, by the holder's status.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusySpinner {
                objectName: "soundboardLoading"
                anchors.centerIn: parent
                running: visible
                visible: panelState.body === "spinner"
            }
            SoundboardCenteredState {
                objectName: "soundboardEmpty"
                anchors.fill: parent
                visible: panelState.body === "empty"
                icon: "music_note"
                title: "Звуков пока нет"
                message: "Каталог пуст."
            }
            SoundboardCenteredState {
                objectName: "soundboardError"
                anchors.fill: parent
                visible: panelState.body === "error"
                icon: "error"
                title: "Не удалось загрузить звуки"
                message: panelState.errorText
                actionText: "Повторить"
                onActionTriggered: if (panel.provider) panel.provider.loadCatalog()
            }
            SoundboardCenteredState {
                objectName: "soundboardUnavailable"
                anchors.fill: parent
                visible: panelState.body === "unavailable"
                icon: "music_off"
                title: "Звуки недоступны"
                message: "Звонок продолжает работать."
            }
            ColumnLayout {
                anchors.fill: parent
                visible: panelState.body === "grid"
                spacing: 0

                SoundboardInlineHint {
                    objectName: "soundboardNoPermission"
                    Layout.fillWidth: true
                    visible: panelState.permissionHintShown
                    icon: "lock"
                    text: "У вас нет прав играть звуки в этом звонке."
                }
                SoundboardInlineHint {
                    objectName: "soundboardBusyHint"
                    Layout.fillWidth: true
                    visible: panelState.busyHint.length > 0
                    icon: "hourglass_empty"
                    text: panelState.busyHint
                }
                SoundboardInlineHint {
                    objectName: "soundboardCooldownHint"
                    Layout.fillWidth: true
                    visible: panelState.cooldownHint.length > 0
                    icon: "timer"
                    text: panelState.cooldownHint
                }
                GridView {
                    id: grid
                    objectName: "soundboardGrid"
                    readonly property int perRow: Math.max(1, Math.ceil((width - 24 + 8) / (128 + 8)))
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: 12
                    clip: true
                    model: panel.provider ? panel.provider.sounds : null
                    cellWidth: Math.floor(width / perRow)
                    cellHeight: (cellWidth - 8) / 0.96 + 8
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: SoundboardSoundTile {
                        width: grid.cellWidth - 8
                        height: grid.cellHeight - 8
                        onPlayRequested: soundId => { if (panel.provider) panel.provider.play(soundId) }
                    }
                }
            }
        }
    }
}
