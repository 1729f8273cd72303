import QtQuick
import Vintorra

// The emoji panel embedded under the message input (and wherever an emoji is picked for
// something): every choice is handed out and the panel stays open as it was. It takes the height
// its parent gives it.
Item {
    id: root
    signal selected(string emoji)

    EmojiPickerBody {
        objectName: "emojiPanelBody"
        anchors.fill: parent
        searchHint: "Поиск эмодзи…"
        notFoundText: "Эмодзи не найдены"
        maxCellSize: 40
        onChosen: emoji => root.selected(emoji)
    }
}
