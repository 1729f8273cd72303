import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A picture with its title and caption; nothing at all when the picture cannot be loaded.
BotRichBlock {
    id: block

    implicitHeight: picture.status === Image.Error ? 0 : column.implicitHeight
    visible: picture.status !== Image.Error

    Column {
        id: column
        width: block.width
        spacing: 4
        Text {
            visible: text !== ""
            width: column.width
            textFormat: Text.PlainText
            text: block.entry.title || ""
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.scheme.onSurface
            wrapMode: Text.Wrap
        }
        Item {
            width: column.width
            height: picture.status === Image.Ready ? picture.paintedHeight : 100
            Image {
                id: picture
                objectName: "botImage"
                width: parent.width
                height: picture.status === Image.Ready ? picture.paintedHeight : 100
                source: (block.entry.url || "") !== "" ? NetworkImages.source(block.entry.url) : ""
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                asynchronous: true
            }
            BusySpinner {
                anchors.centerIn: parent
                running: picture.status === Image.Loading
                visible: running
            }
        }
        Text {
            visible: text !== ""
            width: column.width
            textFormat: Text.PlainText
            text: block.entry.alt || ""
            font.pixelSize: 11
            color: Theme.appColors.mutedText
            wrapMode: Text.Wrap
        }
    }
}
