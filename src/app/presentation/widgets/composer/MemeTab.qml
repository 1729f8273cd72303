pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A GIF or sticker tab of the media panel over its holder: a search field (searched after a pause,
// trending again at once when emptied), then a spinner, the failure's text, the grid of items (the
// next page asked for near its end) or "Ничего не найдено".
Item {
    id: tab

    required property MemeProvider holder
    required property MediaPickerModel picker
    signal picked(string itemId)

    readonly property bool firstLoading: holder.isLoading && holder.count === 0

    TextField {
        id: search
        objectName: "memeSearch"
        x: 12
        y: 8
        width: parent.width - 24
        height: 36
        placeholderText: "Поиск…"
        placeholderTextColor: Theme.appColors.mutedText
        color: Theme.scheme.onSurface
        font.pixelSize: 14
        leftPadding: 34
        rightPadding: 30
        background: Rectangle { radius: 8; color: Theme.components.inputFill }
        onTextChanged: tab.holder.search(text)

        MaterialIcon {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: Theme.appColors.mutedText
        }
        MaterialIcon {
            objectName: "memeSearchClear"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: search.text.length > 0
            name: "close"
            size: 16
            color: Theme.appColors.mutedText
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: search.text = ""
            }
        }
    }

    Item {
        id: area
        anchors.top: search.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusySpinner {
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: tab.firstLoading
            running: visible
        }
        Text {
            objectName: "memeError"
            anchors.centerIn: parent
            width: parent.width - 32
            visible: !tab.firstLoading && tab.holder.error.length > 0
            text: tab.holder.error
            color: Theme.appColors.mutedText
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "memeNothingFound"
            anchors.centerIn: parent
            visible: !tab.firstLoading && tab.holder.error.length === 0 && tab.holder.count === 0
            text: "Ничего не найдено"
            color: Theme.appColors.mutedText
            font.pixelSize: 13
        }

        GridView {
            id: grid
            objectName: "memeGrid"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 4   // the spacing of the last column makes up the rest
            anchors.bottomMargin: 8
            visible: !tab.firstLoading && tab.holder.error.length === 0 && tab.holder.count > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            readonly property int columns: tab.picker.columnsFor(width - 4, 4)
            cellWidth: Math.floor(width / columns)
            cellHeight: Math.floor((cellWidth - 4) / 1.4) + 4
            model: tab.holder.items
            ScrollBar.vertical: ScrollBar {}

            delegate: MemeCell {
                width: grid.cellWidth - 4
                height: grid.cellHeight - 4
                onPicked: tab.picked(itemId)
                onFavoriteToggled: tab.holder.toggleFavorite(itemId)
            }
            footer: Item {
                width: grid.cellWidth
                height: tab.holder.isLoadingMore ? grid.cellHeight : 0
                BusySpinner {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: tab.holder.isLoadingMore
                    running: visible
                }
            }
            onContentYChanged: if (tab.picker.nearEnd(contentY - originY, contentHeight, height)) tab.holder.loadMore()
        }
    }
}
