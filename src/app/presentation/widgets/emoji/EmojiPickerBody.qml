pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// What both emoji pickers show: the search field, the category tabs (hidden while searching) and
// the grid of the category or of the search results. The pickers set their own texts and cell size.
Item {
    id: root

    property string searchHint
    property string notFoundText
    property int maxCellSize: 40
    readonly property alias picker: pickerModel
    readonly property alias searchField: field

    signal chosen(string emoji)

    EmojiPickerModel { id: pickerModel }

    Rectangle {
        id: searchBox
        x: 12
        y: 8
        width: parent.width - 24
        height: 36
        radius: 8
        color: Theme.components.inputFill
        MaterialIcon {
            id: searchIcon
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: Theme.appColors.mutedText
        }
        TextField {
            id: field
            objectName: "emojiSearch"
            anchors.left: searchIcon.right
            anchors.leftMargin: 4
            anchors.right: clearButton.visible ? clearButton.left : parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: root.searchHint
            placeholderTextColor: Theme.appColors.mutedText
            font.pixelSize: 14
            color: Theme.scheme.onSurface
            background: null
            text: pickerModel.searchText
            onTextEdited: pickerModel.searchText = text
        }
        AbstractButton {
            id: clearButton
            objectName: "emojiSearchClear"
            visible: field.text !== ""
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            contentItem: MaterialIcon { name: "close"; size: 16; color: Theme.appColors.mutedText }
            onClicked: pickerModel.searchText = ""
        }
    }

    ListView {
        id: tabs
        objectName: "emojiCategoryTabs"
        visible: !pickerModel.searching
        anchors.top: searchBox.bottom
        anchors.topMargin: 4
        x: 8
        width: parent.width - 16
        height: visible ? 32 : 0
        orientation: ListView.Horizontal
        clip: true
        model: pickerModel.categories
        delegate: EmojiPickerCategoryTab {
            required property var modelData
            required property int index
            objectName: "emojiCategory" + index
            iconName: modelData.icon
            selected: pickerModel.selectedCategory === index
            onClicked: pickerModel.selectCategory(index)
        }
    }

    GridView {
        id: grid
        objectName: "emojiGrid"
        readonly property int cell: pickerModel.cellSize(width, root.maxCellSize)
        anchors.top: tabs.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        x: 8
        width: parent.width - 16
        clip: true
        cellWidth: cell + 2
        cellHeight: cell + 2
        model: pickerModel.emojis
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: EmojiPickerCell {
            width: grid.cell
            height: grid.cell
            onTapped: root.chosen(emoji)
        }
    }

    Text {
        objectName: "emojiNotFound"
        anchors.centerIn: grid
        visible: pickerModel.notFound
        text: root.notFoundText
        font.pixelSize: 13
        color: Theme.appColors.mutedText
    }
}
