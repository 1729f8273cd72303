import QtQuick
import Vintorra

// The strip above a reply naming the answered message: its author and the start of its source
// text, never rendered. Shown only when the answered message is known; a tap asks to go to it.
Rectangle {
    id: root

    required property replyPreviewContent reply
    property bool tappable: false
    signal tapped()

    objectName: "replyPreview"
    visible: root.reply.shown
    height: root.reply.shown ? replyColumn.height + 8 : 0
    radius: 4
    color: Theme.appColors.secondaryBackground

    Rectangle { width: 3; height: parent.height; color: Theme.scheme.onSurfaceVariant }
    Column {
        id: replyColumn
        x: 11
        y: 4
        width: parent.width - 19
        spacing: 2
        Row {
            spacing: 4
            MaterialIcon { name: "reply"; size: 14; color: Theme.scheme.onSurfaceVariant }
            Text {
                width: replyColumn.width - 18
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: "Reply to " + root.reply.author
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.scheme.onSurfaceVariant
            }
        }
        Text {
            width: replyColumn.width
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.reply.deleted ? "Сообщение удалено" : root.reply.text
            font.italic: root.reply.deleted
            font.pixelSize: 12
            color: root.reply.deleted ? Theme.appColors.mutedText : Theme.scheme.onSurfaceVariant
        }
    }
    TapHandler {
        enabled: root.tappable
        onTapped: root.tapped()
    }
}
