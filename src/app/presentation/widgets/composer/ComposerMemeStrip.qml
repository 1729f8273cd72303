pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The GIFs and stickers the message will carry, as small pictures with a remove mark.
Item {
    id: strip

    required property MessageComposerModel composer

    implicitHeight: composer.memeChips.length > 0 ? 76 : 0
    visible: composer.memeChips.length > 0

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
    }
}
