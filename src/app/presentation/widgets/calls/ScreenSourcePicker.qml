pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Vintorra

// The choice of what to share before a screen share starts: the system's screens and windows in
// two tabs, with thumbnails. "Поделиться" (or a double click on a tile) hands the chosen source on;
// closing in any other way shares nothing.
Dialog {
    id: dialog

    signal sourceChosen(string sourceId)

    function share() {
        const chosen = picker.confirm()
        if (chosen.length === 0) return
        dialog.close()
        dialog.sourceChosen(chosen)
    }

    objectName: "screenSourcePicker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(640, parent ? parent.width - 32 : 640)
    height: Math.min(500, parent ? parent.height - 32 : 500)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 16
    background: Rectangle { radius: 12; color: Theme.scheme.surface }

    ScreenSourcePickerModel {
        id: picker
        open: dialog.visible
        pixelRatio: Screen.devicePixelRatio
    }

    header: RowLayout {
        spacing: 8
        AppText {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.topMargin: 12
            text: "Демонстрация экрана"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        IconButton {
            objectName: "screenSourcePickerClose"
            Layout.topMargin: 8
            Layout.rightMargin: 8
            iconName: "close"
            onClicked: dialog.close()
        }
    }

    // Its parts are named, so it is made at once rather than deferred; no style replaces it.
    contentItem: ColumnLayout { // qmllint disable
        spacing: 8
        TabBar {
            id: tabs
            Layout.fillWidth: true
            TabButton { objectName: "screenSourceTab_screens"; text: "Экраны (" + picker.screenCount + ")" }
            TabButton { objectName: "screenSourceTab_windows"; text: "Окна (" + picker.windowCount + ")" }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusySpinner {
                anchors.centerIn: parent
                width: 32
                height: 32
                visible: picker.loading
                running: visible
            }
            AppText {
                objectName: "screenSourceError"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: !picker.loading && picker.errorText.length > 0
                text: picker.errorText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            StackLayout {
                anchors.fill: parent
                visible: !picker.loading && picker.errorText.length === 0
                currentIndex: tabs.currentIndex
                Repeater {
                    model: [picker.screens, picker.windows]
                    delegate: Item {
                        id: tab
                        required property var modelData
                        required property int index
                        readonly property int columns: index === 0 ? 2 : 3
                        AppText {
                            anchors.centerIn: parent
                            visible: sourceGrid.count === 0
                            text: "Нет доступных источников"
                        }
                        GridView {
                            id: sourceGrid
                            anchors.fill: parent
                            clip: true
                            model: tab.modelData
                            cellWidth: width / tab.columns
                            cellHeight: cellWidth * 3 / 4
                            delegate: Item {
                                id: tile
                                required property string sourceId
                                required property string name
                                required property string thumbnail
                                required property bool selected
                                objectName: "screenSource_" + sourceId
                                width: sourceGrid.cellWidth
                                height: sourceGrid.cellHeight
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 6
                                    radius: 8
                                    color: "transparent"
                                    border.width: tile.selected ? 2 : 1
                                    border.color: tile.selected ? Theme.accent : Theme.scheme.outline
                                    ColumnLayout {
                                        anchors.fill: parent
                                        anchors.margins: 6
                                        spacing: 4
                                        Rectangle {
                                            Layout.fillWidth: true
                                            Layout.fillHeight: true
                                            color: Theme.scheme.surfaceContainerHighest
                                            clip: true
                                            Image {
                                                anchors.fill: parent
                                                visible: tile.thumbnail.length > 0
                                                source: tile.thumbnail
                                                fillMode: Image.PreserveAspectCrop
                                            }
                                            MaterialIcon {
                                                anchors.centerIn: parent
                                                visible: tile.thumbnail.length === 0
                                                name: "desktop_windows"
                                                size: 36
                                            }
                                        }
                                        AppText {
                                            Layout.fillWidth: true
                                            text: tile.name
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            horizontalAlignment: Text.AlignHCenter
                                        }
                                    }
                                }
                                TapHandler {
                                    onTapped: picker.select(tile.sourceId)
                                    onDoubleTapped: {
                                        picker.select(tile.sourceId)
                                        dialog.share()
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "screenSourceCancel"
            Layout.bottomMargin: 12
            text: "Отмена"
            onClicked: dialog.close()
        }
        Button {
            objectName: "screenSourceShare"
            Layout.bottomMargin: 12
            Layout.rightMargin: 16
            text: "Поделиться"
            enabled: picker.canShare
            onClicked: dialog.share()
        }
    }
}
