pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// What the message carries as records: the GIFs and stickers picked for it, and, while a message is
// edited, its files after them (a card with name and size each); every one with a remove mark.
Item {
    id: strip

    required property MessageComposerModel composer
    readonly property bool hasItems: composer.memeChips.length > 0 || composer.editFileCards.length > 0

    implicitHeight: hasItems ? 76 : 0
    visible: hasItems

    Row {
        x: 12
        y: 8
        spacing: 8
        Repeater {
            model: strip.composer.memeChips
            delegate: Item {
                id: chip
                required property var modelData
                objectName: "memeChip"
                width: 64
                height: 64
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: chip.modelData.isSticker ? "transparent" : Theme.components.inputFill
                    clip: true
                    Image {
                        anchors.fill: parent
                        fillMode: chip.modelData.isSticker ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                        asynchronous: true
                        source: NetworkImages.source(chip.modelData.thumbnailUrl)
                        sourceSize.width: 128
                    }
                }
                Rectangle {
                    objectName: "memeChipRemove"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: -4
                    width: 20
                    height: 20
                    radius: 10
                    color: Qt.alpha(Theme.mediaBackdrop, 0.6)
                    MaterialIcon { anchors.centerIn: parent; name: "close"; size: 14; color: Theme.onMedia }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: strip.composer.removeMeme(chip.modelData.itemId)
                    }
                }
            }
        }
        Repeater {
            model: strip.composer.editFileCards
            delegate: Rectangle {
                id: card
                required property var modelData
                readonly property bool isPicture: modelData.pictureUrl !== ""
                objectName: "editFileCard_" + modelData.name
                width: isPicture ? 64 : 160
                height: 64
                radius: 8
                color: Theme.components.inputFill
                border.width: isPicture ? 0 : 1
                border.color: Theme.scheme.outlineVariant
                clip: true
                Image {
                    visible: card.isPicture
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    source: card.isPicture ? NetworkImages.source(card.modelData.pictureUrl) : ""
                    sourceSize.width: 128
                }
                Row {
                    visible: !card.isPicture
                    x: 10
                    y: 10
                    spacing: 8
                    MaterialIcon {
                        name: card.modelData.icon === "image" ? "image" : card.modelData.icon === "pdf" ? "picture_as_pdf"
                            : card.modelData.icon === "video" ? "movie" : card.modelData.icon === "audio" ? "audiotrack"
                            : "insert_drive_file"
                        size: 28
                        color: Theme.accent
                    }
                    Column {
                        width: card.width - 72  // clear of the remove mark
                        spacing: 4
                        Text {
                            width: parent.width
                            text: card.modelData.name
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.scheme.onSurface
                        }
                        Text {
                            text: card.modelData.sizeText
                            font.pixelSize: 11
                            color: Theme.appColors.mutedText
                        }
                    }
                }
                Rectangle {
                    objectName: "editFileRemove"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 4
                    width: 20
                    height: 20
                    radius: 10
                    color: Qt.alpha(Theme.mediaBackdrop, 0.6)
                    MaterialIcon { anchors.centerIn: parent; name: "close"; size: 14; color: Theme.onMedia }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: strip.composer.removeEditFile(card.modelData.fileId)
                    }
                }
            }
        }
    }
}
