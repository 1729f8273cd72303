pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The files chosen for the next message, one tile each: pictures by their shape with the upload's
// veil, files as cards with name, size and progress; remove on every tile, retry on a failed one.
ListView {
    id: strip

    property AttachmentProvider provider: null
    signal removeRequested(string id)
    signal retryRequested(string id)
    signal editRequested(string id)

    orientation: ListView.Horizontal
    spacing: 8
    height: count > 0 ? 80 : 0
    visible: count > 0
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: provider ? provider.model : null

    delegate: Rectangle {
        id: tile
        required property string attachmentId
        required property string fileName
        required property bool isImage
        required property string sizeText
        required property string status
        required property real progress
        required property string errorText
        required property url previewUrl
        required property string icon
        required property int tileWidth
        required property bool isGif
        required property bool isEdited
        required property var editedPreview
        required property string fit
        required property real fitScale
        readonly property bool failed: status === "failed"
        readonly property bool busy: status === "reserving" || status === "uploading"

        objectName: "attachmentTile_" + fileName
        width: tileWidth
        height: 80
        radius: 8
        clip: true
        color: isImage ? Theme.appColors.inactiveFill : Theme.scheme.surface
        border.width: isImage ? 0 : 1
        border.color: failed ? Theme.scheme.error : Theme.scheme.outline

        // A picture fills its tile by its shape: covering it, letter-boxed when far from the tile's
        // shape, or fitted and slightly enlarged when near it.
        AnimatedImage {
            objectName: "tileGif"
            visible: tile.isImage && tile.isGif
            anchors.fill: parent
            source: visible ? tile.previewUrl : ""
            fillMode: tile.fit === "cover" ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            scale: tile.fit === "nudge" ? tile.fitScale : 1
            playing: visible
        }
        // An edited picture lives in memory only: drawn from its decoded bytes.
        PendingPicture {
            visible: tile.isImage && !tile.isGif && tile.isEdited
            anchors.fill: parent
            image: tile.editedPreview
        }
        Image {
            visible: tile.isImage && !tile.isGif && !tile.isEdited
            anchors.fill: parent
            source: visible ? tile.previewUrl : ""
            objectName: "tilePicture"
            sourceSize.width: tile.width * 2
            sourceSize.height: 160
            fillMode: tile.fit === "cover" ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            scale: tile.fit === "nudge" ? tile.fitScale : 1
            asynchronous: true
        }
        Rectangle {
            visible: tile.isImage && (tile.busy || tile.failed)
            anchors.fill: parent
            color: Qt.alpha(Theme.mediaBackdrop, tile.failed ? 0x80 / 255 : 0x66 / 255)
        }
        BusySpinner {
            visible: tile.isImage && tile.status === "reserving"
            running: visible
            anchors.centerIn: parent
            width: 28
            height: 28
        }
        Text {
            objectName: "uploadPercent"
            visible: tile.isImage && tile.status === "uploading"
            anchors.centerIn: parent
            text: Math.round(tile.progress * 100) + " %"
            color: Theme.onMedia
            font.pixelSize: 13
            font.bold: true
        }
        MaterialIcon {
            visible: tile.isImage && tile.status === "uploaded"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            name: "check_circle"
            size: 18
            color: Theme.accent
        }

        // A file is a card.
        Row {
            visible: !tile.isImage
            x: 10
            y: 10
            spacing: 8
            MaterialIcon {
                name: tile.icon === "pdf" ? "picture_as_pdf" : tile.icon === "document" ? "description"
                    : tile.icon === "archive" ? "folder_zip" : tile.icon === "video" ? "movie"
                    : tile.icon === "audio" ? "audiotrack" : "insert_drive_file"
                size: 28
                color: tile.failed ? Theme.scheme.error : Theme.accent
            }
            Column {
                width: tile.width - 72  // clear of the remove button
                spacing: 4
                Text {
                    width: parent.width
                    text: tile.fileName
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.scheme.onSurface
                }
                ProgressBar {
                    visible: tile.busy
                    width: parent.width
                    height: 4
                    from: 0
                    to: 1
                    value: tile.progress
                    indeterminate: tile.status === "reserving"
                }
                Text {
                    visible: !tile.busy
                    text: tile.failed ? "Failed" : tile.sizeText
                    font.pixelSize: 11
                    color: tile.failed ? Theme.scheme.error : Theme.appColors.mutedText
                }
            }
        }

        // Retry: the whole failed picture, or the icon of a failed card.
        MouseArea {
            objectName: "retryArea"
            visible: tile.failed
            anchors.fill: tile.isImage ? parent : undefined
            anchors.right: tile.isImage ? undefined : parent.right
            anchors.bottom: tile.isImage ? undefined : parent.bottom
            width: tile.isImage ? parent.width : 28
            height: tile.isImage ? parent.height : 28
            cursorShape: Qt.PointingHandCursor
            onClicked: strip.retryRequested(tile.attachmentId)
            MaterialIcon {
                anchors.centerIn: parent
                name: "refresh"
                size: tile.isImage ? 26 : 20
                color: Theme.scheme.error
            }
            ToolTip.visible: containsMouse && tile.errorText.length > 0
            ToolTip.text: tile.errorText
            hoverEnabled: true
        }

        // Edit: a still picture that did not fail.
        Rectangle {
            objectName: "editAttachment"
            visible: tile.isImage && !tile.isGif && !tile.failed
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 4
            width: 22
            height: 22
            radius: 11
            color: Qt.alpha(Theme.mediaBackdrop, 0x99 / 255)
            MaterialIcon {
                anchors.centerIn: parent
                name: "edit"
                size: 14
                color: Theme.onMedia
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.editRequested(tile.attachmentId)
                hoverEnabled: true
                ToolTip.visible: containsMouse
                ToolTip.text: "Редактировать"
            }
        }

        Rectangle {
            objectName: "removeAttachment"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            width: 20
            height: 20
            radius: 10
            color: Qt.alpha(Theme.mediaBackdrop, 0x99 / 255)
            MaterialIcon {
                anchors.centerIn: parent
                name: "close"
                size: 14
                color: Theme.onMedia
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.removeRequested(tile.attachmentId)
            }
        }
    }
}
