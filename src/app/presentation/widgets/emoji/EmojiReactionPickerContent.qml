import QtQuick
import Vintorra

// The reaction sheet's content: the drag handle over the picker, with the sheet's English texts.
Item {
    id: root
    signal chosen(string emoji)

    Rectangle {
        objectName: "dragHandle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 32
        height: 4
        radius: 2
        color: Theme.scheme.outlineVariant
    }
    EmojiPickerBody {
        objectName: "reactionPickerBody"
        anchors.fill: parent
        anchors.topMargin: 12
        searchHint: "Search emoji…"
        notFoundText: "No emoji found"
        maxCellSize: 36
        onChosen: emoji => root.chosen(emoji)
    }
}
