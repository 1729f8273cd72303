import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A video of a message: a placeholder with the name, the size and a play badge until clicked, then
// the video plays in place with its own controls. No picture is fetched before the click.
Rectangle {
    id: root

    required property var attachment  // an attachment map of the timeline
    signal menuRequested(real x, real y, string downloadLabel, var download)

    readonly property size box: AttachmentRules.videoTileSize(root.attachment.width, root.attachment.height)

    implicitWidth: box.width
    implicitHeight: box.height
    radius: 8
    clip: true
    color: Theme.appColors.secondaryBackground

    VideoTileModel {
        id: video
        fileId: root.attachment.file_id
        status: root.attachment.status
    }
    AttachmentSaver {
        id: saver
        fileId: root.attachment.file_id
        fileName: root.attachment.file_name
        fileSize: root.attachment.file_size || 0
        status: root.attachment.status
    }

    // Before playback.
    Item {
        objectName: "videoPlaceholder"
        anchors.fill: parent
        visible: !video.started
        MaterialIcon {
            anchors.centerIn: parent
            name: "videocam"
            size: 48
            color: Theme.appColors.mutedText
            opacity: 0.3
        }
        // The spinner, the name and the failure mark lie on the theme's background, not on the dark
        // badges, so they take the theme's text colour (white vanished on the light theme).
        BusySpinner {
            objectName: "videoStartSpinner"
            anchors.centerIn: parent
            width: 32
            height: 32
            visible: root.attachment.status === "uploading" || video.loading
            running: visible
            palette.dark: Theme.appColors.mutedText
        }
        MaterialIcon {
            objectName: "videoFailedIcon"
            anchors.centerIn: parent
            visible: root.attachment.status === "failed"
            name: "error_outline"
            size: 32
            color: Theme.appColors.mutedText
        }
        Rectangle {
            objectName: "playBadge"
            anchors.centerIn: parent
            visible: root.attachment.status === "ready" && !video.loading
            width: 48
            height: 48
            radius: 24
            color: Qt.alpha(Theme.mediaBackdrop, 0x8A / 255)
            MaterialIcon { anchors.centerIn: parent; name: "play_arrow"; size: 32; color: Theme.onMedia }
        }
        Text {
            objectName: "videoFileName"
            x: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width - 8 - 80
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: root.attachment.file_name
            font.pixelSize: 11
            color: Theme.appColors.mutedText
        }
        Rectangle {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            width: sizeRow.width + 8
            height: sizeRow.height + 4
            radius: 4
            color: Qt.alpha(Theme.mediaBackdrop, 0x8A / 255)
            Row {
                id: sizeRow
                anchors.centerIn: parent
                spacing: 2
                MaterialIcon { name: "videocam"; size: 12; color: Qt.alpha(Theme.onMedia, 0xB3 / 255) }
                Text { text: root.attachment.sizeText; font.pixelSize: 11; color: Qt.alpha(Theme.onMedia, 0xB3 / 255) }
            }
        }
        HoverHandler { cursorShape: video.canStart ? Qt.PointingHandCursor : Qt.ArrowCursor }
        TapHandler { onTapped: video.start() }
    }

    // Playback: the player view comes only once there is an address.
    Loader {
        objectName: "videoPlayer"
        anchors.fill: parent
        active: video.started
        source: "InlineVideoPlayer.qml"
        onLoaded: {
            const player = item as InlineVideoPlayer
            player.model = video
            player.saver = saver
            player.fileName = root.attachment.file_name
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.menuRequested(eventPoint.position.x, eventPoint.position.y,
                                                    AttachmentRules.downloadLabel("video"), () => saver.save())
    }
    TapHandler {
        onLongPressed: root.menuRequested(point.position.x, point.position.y,
                                          AttachmentRules.downloadLabel("video"), () => saver.save())
    }
}
