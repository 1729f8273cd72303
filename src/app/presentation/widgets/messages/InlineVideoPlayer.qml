import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import Vintorra

// The player of a video tile, made once the tile has the video's address: the picture fitted on
// black, a spinner while buffering, and controls (play/pause, seek bar, times, save, full screen)
// that hide while the video plays. Full screen pauses this player and opens the window's own.
Rectangle {
    id: root

    property VideoTileModel model
    property AttachmentSaver saver
    property string fileName

    // The player's times through an untyped reference: its 64-bit numbers have no QML type here.
    readonly property var media: player

    color: Theme.mediaBackdrop

    MediaPlayer {
        id: player
        source: root.model ? root.model.source : ""
        videoOutput: output
        audioOutput: AudioOutput {}
        onPlaybackStateChanged: if (root.model) root.model.playing = playbackState === MediaPlayer.PlayingState
        onErrorOccurred: if (root.model) root.model.playbackFailed()
        onMediaStatusChanged: if (mediaStatus === MediaPlayer.EndOfMedia) root.media.position = 0
        Component.onCompleted: play()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    TapHandler { onTapped: if (root.model) root.model.toggleControls() }
    // On the black of the video in either theme (the palette's spinner colour is dark on the light one).
    BusySpinner {
        objectName: "videoBufferingSpinner"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: player.mediaStatus === MediaPlayer.BufferingMedia || player.mediaStatus === MediaPlayer.LoadingMedia
        running: visible
        palette.dark: Theme.onMedia
    }

    Item {
        objectName: "videoControls"
        anchors.fill: parent
        visible: root.model !== null && root.model.controlsVisible

        Rectangle {
            anchors.centerIn: parent
            width: 44
            height: 44
            radius: 22
            color: Qt.alpha(Theme.mediaBackdrop, 0x8A / 255)
            MaterialIcon {
                anchors.centerIn: parent
                name: player.playbackState === MediaPlayer.PlayingState ? "pause" : "play_arrow"
                size: 28
                color: Theme.onMedia
            }
            TapHandler {
                onTapped: {
                    if (player.playbackState === MediaPlayer.PlayingState) player.pause()
                    else player.play()
                    if (root.model) root.model.showControls()
                }
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 52
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.alpha(Theme.mediaBackdrop, 0x8A / 255) }
            }
            Slider {
                objectName: "videoSeekBar"
                x: 8
                y: 6
                width: parent.width - 16
                height: 14
                padding: 0
                from: 0
                to: AttachmentRules.seekMaximum(root.media.duration)
                value: AttachmentRules.seekValue(root.media.position, root.media.duration)
                onMoved: {
                    root.media.position = value
                    if (root.model) root.model.showControls()
                }
                background: Rectangle {
                    y: (parent.height - height) / 2
                    width: parent.width
                    height: 2
                    color: Qt.alpha(Theme.onMedia, 0x3D / 255)
                    Rectangle { width: parent.width * (parent.parent as Slider).visualPosition; height: 2; color: Theme.onMedia }
                }
                handle: Rectangle {
                    x: (parent as Slider).visualPosition * ((parent as Slider).width - width)
                    y: ((parent as Slider).height - height) / 2
                    width: 10
                    height: 10
                    radius: 5
                    color: Theme.onMedia
                }
            }
            Text {
                x: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                text: AttachmentRules.videoTimeText(root.media.position, root.media.duration)
                font.pixelSize: 10
                color: Qt.alpha(Theme.onMedia, 0xB3 / 255)
            }
            AttachmentSaveButton {
                anchors.right: fullScreenButton.left
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                visible: root.saver !== null
                saver: root.saver
                iconColor: Theme.onMedia
                hoverColor: Qt.alpha(Theme.onMedia, 0x33 / 255)
            }
            IconButton {
                id: fullScreenButton
                objectName: "videoFullScreen"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                iconName: "fullscreen"
                iconColor: Theme.onMedia
                hoverColor: Qt.alpha(Theme.onMedia, 0x33 / 255)
                iconSize: 18
                tip: "На весь экран"
                onClicked: {
                    if (!root.model || !root.model.started) return
                    player.pause()
                    FullScreenVideo.show(root.model.fileId, root.fileName, String(root.model.source))
                }
            }
        }
    }
}
