import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import Vintorra

// One video full screen over the window: the picture fitted on black, a spinner while it waits
// for data, the error view with a retry, and the bars (name and close on top; seek bar, times,
// 10 s back, play/pause, 10 s forward below) that a tap shows or hides. Space plays and pauses, the
// arrows jump 5 s, Escape closes. The rules are VideoPlayerScreenModel's. Shown through the window's
// full-screen layer (`FullScreenVideo`), which it asks to close.
Item {
    id: screen

    required property string url
    property string fileId
    property string fileName
    signal closeRequested()

    readonly property VideoPlayerScreenModel model: player

    objectName: "videoPlayerScreen"
    focus: true

    VideoPlayerScreenModel {
        id: player
        url: screen.url
        fileId: screen.fileId
        fileName: screen.fileName
        videoOutput: output
        onCloseRequested: {
            screen.closeRequested()
            FullScreen.close()
        }
    }
    Component.onCompleted: {
        player.open()
        screen.forceActiveFocus()
    }

    Keys.onPressed: event => { event.accepted = player.handleKey(event.key, event.modifiers, event.isAutoRepeat) }

    Rectangle {
        anchors.fill: parent
        color: Theme.mediaBackdrop
    }
    VideoOutput {
        id: output
        objectName: "videoOutput"
        anchors.fill: parent
        visible: !player.hasError
        fillMode: VideoOutput.PreserveAspectFit
    }
    TapHandler {
        objectName: "videoTapArea"
        onTapped: player.toggleControls()
    }

    Column {
        objectName: "videoError"
        anchors.centerIn: parent
        visible: player.hasError
        spacing: 0
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 48
            color: Qt.alpha(Theme.onMedia, 0xB3 / 255)
        }
        Item { width: 1; height: 12 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: player.errorText
            font.pixelSize: 16
            color: Qt.alpha(Theme.onMedia, 0xB3 / 255)
        }
        Item { width: 1; height: 16 }
        AbstractButton {
            id: retryButton
            objectName: "videoRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            hoverEnabled: true
            padding: 8
            onClicked: {
                player.retry()
                screen.forceActiveFocus()
            }
            contentItem: Row {
                spacing: 8
                MaterialIcon { name: "refresh"; size: 20; color: Theme.onMedia }
                Text { text: "Повторить"; font.pixelSize: 14; font.weight: Font.Medium; color: Theme.onMedia }
            }
            background: Rectangle {
                radius: 4
                color: retryButton.hovered || retryButton.down ? Qt.alpha(Theme.onMedia, 0x1F / 255) : "transparent"
                FocusRing { shown: retryButton.visualFocus; radius: 4 }
            }
        }
    }

    BusySpinner {
        objectName: "videoSpinner"
        anchors.centerIn: parent
        width: 48
        height: 48
        visible: player.spinnerShown
        running: visible
        palette.dark: Theme.onMedia
    }

    // The bars: shown and hidden at once, without animation.
    Rectangle {
        objectName: "videoTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: topRow.height + 16
        visible: player.controlsVisible
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.alpha(Theme.mediaBackdrop, 0x8A / 255) }
            GradientStop { position: 1; color: "transparent" }
        }
        MouseArea { anchors.fill: parent }
        Row {
            id: topRow
            x: 16
            y: 8
            width: parent.width - 16 - 8
            Text {
                objectName: "videoTitle"
                width: parent.width - closeButton.width
                anchors.verticalCenter: parent.verticalCenter
                text: player.fileName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Theme.onMedia
            }
            IconButton {
                id: closeButton
                objectName: "videoClose"
                focusPolicy: Qt.NoFocus
                iconName: "close"
                iconColor: Theme.onMedia
                iconSize: 24
                tip: "Закрыть"
                onClicked: player.close()
            }
        }
    }

    Rectangle {
        objectName: "videoControls"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: controlsColumn.height + 16 + 8
        visible: player.controlsVisible && !player.hasError
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.alpha(Theme.mediaBackdrop, 0x8A / 255) }
        }
        // Clicks on the bar stay on it and never toggle the bars.
        MouseArea { anchors.fill: parent }

        Column {
            id: controlsColumn
            x: 16
            y: 16
            width: parent.width - 32
            Slider {
                id: seekBar
                objectName: "videoSeekBar"
                width: parent.width
                height: 28
                padding: 0
                focusPolicy: Qt.NoFocus
                from: 0
                to: player.seekMaximum
                value: player.seekValue
                onMoved: player.seekTo(value)
                background: Rectangle {
                    y: (seekBar.height - height) / 2
                    width: seekBar.width
                    height: 3
                    color: Qt.alpha(Theme.onMedia, 0x3D / 255)
                    Rectangle { width: seekBar.visualPosition * parent.width; height: 3; color: Theme.onMedia }
                }
                handle: Rectangle {
                    x: seekBar.visualPosition * (seekBar.width - width)
                    y: (seekBar.height - height) / 2
                    width: 12
                    height: 12
                    radius: 6
                    color: Theme.onMedia
                    Rectangle {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        radius: 14
                        color: Qt.alpha(Theme.onMedia, 0x3D / 255)
                        visible: seekBar.pressed || seekBar.hovered
                    }
                }
            }
            Item {
                width: parent.width
                height: 44
                Text {
                    objectName: "videoPosition"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: player.positionText
                    font.pixelSize: 12
                    color: Qt.alpha(Theme.onMedia, 0xB3 / 255)
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    IconButton {
                        objectName: "videoBack10"
                        anchors.verticalCenter: parent.verticalCenter
                        focusPolicy: Qt.NoFocus
                        iconName: "replay_10"
                        iconColor: Theme.onMedia
                        iconSize: 24
                        tip: "Назад на 10 секунд"
                        onClicked: player.seekBy(-10000)
                    }
                    IconButton {
                        objectName: "videoPlayPause"
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 44
                        implicitHeight: 44
                        focusPolicy: Qt.NoFocus
                        iconName: player.playing ? "pause_circle_filled" : "play_circle_filled"
                        iconColor: Theme.onMedia
                        iconSize: 40
                        tip: player.playing ? "Пауза" : "Воспроизвести"
                        onClicked: player.togglePlayPause()
                    }
                    IconButton {
                        objectName: "videoForward10"
                        anchors.verticalCenter: parent.verticalCenter
                        focusPolicy: Qt.NoFocus
                        iconName: "forward_10"
                        iconColor: Theme.onMedia
                        iconSize: 24
                        tip: "Вперёд на 10 секунд"
                        onClicked: player.seekBy(10000)
                    }
                }
                Text {
                    objectName: "videoDuration"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: player.durationText
                    font.pixelSize: 12
                    color: Qt.alpha(Theme.onMedia, 0xB3 / 255)
                }
            }
        }
    }
}
