import QtQuick
import Vintorra

// One GIF or sticker of a meme tab: its small picture cropped to the cell, a heart for the
// favourite mark in the corner. A click on the heart only toggles the mark; anywhere else picks it.
Item {
    id: cell

    required property string itemId
    required property string title
    required property string imageUrl
    required property bool isFavorite
    // Empty for an address the image cache refuses (anything but http and https).
    readonly property string pictureSource: NetworkImages.source(imageUrl)
    signal picked()
    signal favoriteToggled()

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.components.inputFill
        clip: true

        Image {
            id: picture
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: cell.pictureSource
            sourceSize.width: 240
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: picture.status === Image.Error || cell.pictureSource === ""
            name: "broken_image"
            color: Theme.appColors.mutedText
        }
    }
    MouseArea {
        objectName: "memeCellArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cell.picked()
    }
    MaterialIcon {
        objectName: "memeHeart"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        size: 16
        name: cell.isFavorite ? "favorite" : "favorite_border"
        color: cell.isFavorite ? Theme.scheme.error : Qt.alpha(Theme.onMedia, 0.7)
        style: Text.Outline
        styleColor: Qt.alpha(Theme.mediaBackdrop, 0.35)
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: cell.favoriteToggled()
        }
    }
}
