import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The reaction picker: a sheet 40 % of the window high that slides up from the bottom. A choice
// closes the sheet first and is then handed out; closing it without a choice hands out nothing.
// Its content is made for each opening, so every opening starts on the smileys with no search.
Drawer {
    id: sheet
    signal selected(string emoji)

    edge: Qt.BottomEdge
    width: parent ? parent.width : 400
    height: parent ? Math.round(parent.height * 0.4) : 300
    padding: 0
    background: Rectangle {
        color: Theme.scheme.surface
        radius: 16
        // Only the top corners are round.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    Loader {
        id: content
        anchors.fill: parent
        active: sheet.visible
        source: "EmojiReactionPickerContent.qml"
        onLoaded: {
            const body = item as EmojiReactionPickerContent
            body.chosen.connect(emoji => {
                sheet.close()
                sheet.selected(emoji)
            })
        }
    }
}
