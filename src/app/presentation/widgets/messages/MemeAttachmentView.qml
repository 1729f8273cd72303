import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One GIF, sticker, clip or meme of a message, within its box: 160 for a sticker, 320 for the
// others, never wider than the message. A GIF plays from the cached file; a sticker is fitted
// whole, the others fill their box; the still or a plain box stands in while the picture comes.
// A right click or a long press asks for the message's menu with the picture's save (a clip has
// no picture to save).
Item {
    id: view

    required property var meme
    property real availableWidth: 320
    signal menuRequested(real x, real y, string downloadLabel, var download)

    readonly property string kind: meme.type
    readonly property size box: media.boxSize(kind, meme.width, meme.height, availableWidth)
    readonly property bool isSticker: kind === "sticker"
    readonly property bool isClip: kind === "clip"
    readonly property bool animated: !isClip && meme.mimeType.toLowerCase().indexOf("image/gif") === 0

    objectName: "memeAttachment"
    width: box.width
    height: box.height

    MemeMediaSource {
        id: media
        url: view.isClip ? "" : view.meme.originalUrl
    }
    ImageSaver { id: saver }

    Rectangle {
        anchors.fill: parent
        radius: 8
        clip: true
        color: view.isSticker ? "transparent" : Theme.components.inputFill

        // The still while the picture comes (and for a clip, always).
        Image {
            id: still
            anchors.fill: parent
            visible: view.isClip || !picture.visible
            fillMode: view.isSticker ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            asynchronous: true
            source: NetworkImages.source(view.meme.thumbnailUrl)
        }
        AnimatedImage {
            id: picture
            objectName: "memePicture"
            anchors.fill: parent
            visible: !view.isClip && status === Image.Ready
            fillMode: view.isSticker ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            asynchronous: true
            playing: view.animated
            source: media.localUrl
        }
        // The download's ring and amount over the still.
        Rectangle {
            objectName: "memeProgress"
            anchors.centerIn: parent
            visible: media.loading
            width: Math.max(progressRing.width, progressText.implicitWidth) + 16
            height: progressRing.height + progressText.implicitHeight + 20
            radius: 8
            color: Qt.alpha(Theme.mediaBackdrop, 0.55)
            ProgressRing {
                id: progressRing
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 24
                height: 24
                lineWidth: 2.5
                progress: media.progress
            }
            Text {
                id: progressText
                objectName: "memeProgressText"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: progressRing.bottom
                anchors.topMargin: 4
                text: media.progressText
                color: Theme.onMedia
                font.pixelSize: 11
            }
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: media.failed && !view.isClip
            name: "broken_image"
            color: Theme.appColors.mutedText
        }
        Rectangle {
            anchors.centerIn: parent
            visible: view.isClip
            width: 44
            height: 44
            radius: 22
            color: Qt.alpha(Theme.mediaBackdrop, 0.55)
            MaterialIcon { anchors.centerIn: parent; name: "play_arrow"; size: 28; color: Theme.onMedia }
        }
    }

    function requestMenu(x: real, y: real) {
        if (view.isClip) {
            view.menuRequested(x, y, "", null)
            return
        }
        const name = media.saveName(view.meme.title, view.meme.mimeType)
        const type = view.meme.mimeType
        const url = view.meme.originalUrl
        view.menuRequested(x, y, AttachmentRules.downloadLabel("image"), () => saver.saveFromNetwork(name, type, url))
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => view.requestMenu(eventPoint.position.x, eventPoint.position.y)
    }
    // Opens full screen from its own address: a clip in the video player, a picture in the viewer.
    TapHandler {
        onTapped: view.isClip ? FullScreenVideo.showUrl(view.meme.title, view.meme.originalUrl)
                              : ImageViewer.showAddress(view.meme.mimeType, view.meme.title, view.meme.originalUrl)
        onLongPressed: view.requestMenu(point.position.x, point.position.y)
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
