import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One picture of a message's image grid, in the cell the grid gave it: its local copy from the file
// cache (a GIF loops), or a meme sent as a file from its own address; a placeholder while it
// uploads, fails or loads. Pictures are decoded at the cell's size.
Item {
    id: root

    required property var attachment  // an attachment map of the timeline
    property string fit: "cover"
    signal menuRequested(real x, real y, string downloadLabel, var download)
    // A click on the picture: the viewer is to open on it.
    signal openRequested()

    readonly property string shown: tile.state
    readonly property bool framed: shown === "ready" || shown === "meme"

    function download() {
        if (root.attachment.linkedMeme)
            imageSaver.saveFromNetwork(root.attachment.file_name, root.attachment.mime_type, root.attachment.url)
        else if (tile.localPath !== "")
            imageSaver.save(root.attachment.file_name, tile.localPath, root.attachment.mime_type, root.attachment.file_id)
    }

    ImageTileModel {
        id: tile
        fileId: root.attachment.file_id
        status: root.attachment.status
        linkedMeme: root.attachment.linkedMeme
        fileSize: root.attachment.file_size || 0
    }
    ImageSaver { id: imageSaver }

    // Placeholder: uploading, failed, loading or unreadable.
    Rectangle {
        objectName: "imagePlaceholder"
        anchors.fill: parent
        visible: !root.framed
        color: Theme.appColors.secondaryBackground
        Column {
            anchors.centerIn: parent
            spacing: 4
            BusySpinner {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 20
                height: 20
                padding: 0
                visible: root.shown === "uploading" || root.shown === "loading"
                running: visible
            }
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.shown === "failed" || root.shown === "broken"
                name: root.shown === "failed" ? "error_outline" : "broken_image"
                size: 24
                color: Theme.scheme.onSurfaceVariant
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: text !== ""
                text: root.shown === "uploading" ? "Загрузка..." : root.shown === "failed" ? "Загрузка не завершена" : ""
                font.pixelSize: 11
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }

    // The picture.
    Rectangle {
        id: frame
        objectName: "imageFrame"
        anchors.fill: parent
        visible: root.framed
        clip: true
        color: Theme.appColors.secondaryBackground
        readonly property bool gif: root.attachment.isGif && root.shown === "ready"

        Image {
            id: picture
            anchors.fill: parent
            visible: !frame.gif
            asynchronous: true
            cache: false
            source: root.shown === "meme" ? NetworkImages.source(root.attachment.url)
                  : root.shown === "ready" && !frame.gif ? tile.localUrl : ""
            sourceSize.width: Math.ceil(root.width)
            sourceSize.height: Math.ceil(root.height)
            fillMode: root.fit === "contain" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        }
        LoopingGifFile {
            id: gif
            objectName: "gifPlayer"
            anchors.fill: parent
            visible: frame.gif
            path: frame.gif ? tile.localPath : ""
            fit: root.fit
        }
        BusySpinner {
            anchors.centerIn: parent
            width: 20
            height: 20
            padding: 0
            visible: (!frame.gif && picture.status === Image.Loading) || (frame.gif && gif.loading && !gif.error)
            running: visible
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: (!frame.gif && picture.status === Image.Error) || (frame.gif && gif.error)
            name: "broken_image"
            size: 24
            color: Theme.scheme.onSurfaceVariant
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: Theme.components.mediaTileBorder
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: eventPoint => root.menuRequested(eventPoint.position.x, eventPoint.position.y,
                                                        AttachmentRules.downloadLabel("image"), () => root.download())
        }
        TapHandler {
            onTapped: root.openRequested()
            onLongPressed: root.menuRequested(point.position.x, point.position.y,
                                              AttachmentRules.downloadLabel("image"), () => root.download())
        }
    }
}
