pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The panel the composer's emoji button opens under the field: emoji, GIFs and stickers in three
// tabs, or emoji alone while memes are not offered. It keeps no choice of its own: an emoji and a
// picked item go to the composer, which decides what happens to the panel.
Rectangle {
    id: panel
    objectName: "mediaPickerPanel"

    signal emojiPicked(string emoji)
    signal memePicked(QtObject holder, string itemId)
    signal closeRequested()
    readonly property alias picker: picker

    height: 260
    radius: 12
    color: Theme.scheme.surface
    border.width: 1
    border.color: Theme.scheme.outline
    Keys.onEscapePressed: panel.closeRequested()

    MediaPickerModel { id: picker }

    Item {
        id: tabBar
        objectName: "mediaTabBar"
        x: 1
        y: 1
        width: parent.width - 2
        height: picker.showMemeTabs ? 36 : 0
        visible: picker.showMemeTabs

        Row {
            anchors.fill: parent
            Repeater {
                model: ["Эмодзи", "GIF", "Стикеры"]
                delegate: Item {
                    id: tabItem
                    required property string modelData
                    required property int index
                    readonly property bool selected: panel.picker.currentTab === index
                    objectName: "mediaTab" + index
                    width: tabBar.width / 3
                    height: tabBar.height
                    Text {
                        anchors.centerIn: parent
                        text: tabItem.modelData
                        font.pixelSize: 13
                        font.weight: tabItem.selected ? Font.DemiBold : Font.Normal
                        color: tabItem.selected ? Theme.accent : Theme.appColors.mutedText
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        color: Theme.accent
                        visible: tabItem.selected
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: panel.picker.currentTab = tabItem.index
                    }
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.scheme.outline }
    }

    Item {
        id: pages
        x: 1
        anchors.top: tabBar.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
        width: parent.width - 2
        clip: true

        EmojiInputPanelBody {
            id: emojiTab
            objectName: "emojiTab"
            anchors.fill: parent
            visible: panel.picker.currentTab === 0
            onSelected: emoji => panel.emojiPicked(emoji)
        }
        // Made only while memes are offered, so a tab always has its holder.
        Loader {
            id: gifPage
            anchors.fill: parent
            visible: panel.picker.showMemeTabs && panel.picker.currentTab === 1
        }
        Loader {
            id: stickerPage
            anchors.fill: parent
            visible: panel.picker.showMemeTabs && panel.picker.currentTab === 2
        }
    }
    Component.onCompleted: {
        forceActiveFocus()  // for Escape
        if (!picker.memesEnabled)
            return
        gifPage.setSource("MemeTab.qml", { objectName: "gifTab", holder: picker.gifs, picker: picker })
        stickerPage.setSource("MemeTab.qml", { objectName: "stickerTab", holder: picker.stickers, picker: picker })
    }
    Connections {
        target: gifPage.item
        function onPicked(itemId: string) { panel.memePicked(picker.gifs, itemId) }
    }
    Connections {
        target: stickerPage.item
        function onPicked(itemId: string) { panel.memePicked(picker.stickers, itemId) }
    }
}
