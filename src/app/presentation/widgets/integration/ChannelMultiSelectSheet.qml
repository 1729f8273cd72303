pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The channel sheet: search, tap to choose, "Очистить", "Отмена" and the confirm button. Only the
// confirm button hands back a choice; an empty choice means every channel of the space.
Popup {
    id: sheet

    signal chosen(var ids)

    function openWith(channels, selectedIds) {
        choice.channels = channels
        choice.selectedIds = selectedIds
        choice.query = ""
        search.text = ""
        sheet.open()
    }

    modal: true
    parent: Overlay.overlay
    width: Math.min(sheet.parent ? sheet.parent.width : 480, 560)
    height: Math.min(sheet.parent ? sheet.parent.height * 0.8 : 480, column.implicitHeight + 32)
    x: sheet.parent ? (sheet.parent.width - width) / 2 : 0
    y: sheet.parent ? sheet.parent.height - height : 0
    padding: 16
    background: Rectangle { radius: 16; color: Theme.scheme.surface }

    ChannelMultiSelectModel { id: choice }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 8
        AppText { textStyle: Theme.displaySmall; text: "Каналы" }
        AppText { textStyle: Theme.bodyMedium; text: "Пусто = все каналы пространства" }
        TextField {
            id: search
            objectName: "channelSearch"
            Layout.fillWidth: true
            placeholderText: "Поиск канала"
            onTextChanged: choice.query = text
        }
        ListView {
            id: rows
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            clip: true
            model: choice.visibleChannels
            delegate: AbstractButton {
                id: row
                required property var modelData
                readonly property bool selected: choice.selectedIds.indexOf(row.modelData.id) >= 0
                objectName: "channelRow_" + row.modelData.id
                width: rows.width
                implicitHeight: 40
                onClicked: choice.toggle(row.modelData.id)
                background: Rectangle { color: row.selected ? Qt.alpha(Theme.accent, 0.12) : "transparent"; radius: 6 }
                contentItem: RowLayout {
                    spacing: 8
                    MaterialIcon { Layout.leftMargin: 8; name: row.modelData.isPublic ? "tag" : "lock" }
                    AppText { Layout.fillWidth: true; elide: Text.ElideRight; text: row.modelData.name }
                    MaterialIcon { Layout.rightMargin: 8; visible: row.selected; name: "check"; color: Theme.accent }
                }
            }
            AppText {
                anchors.centerIn: parent
                visible: rows.count === 0
                textStyle: Theme.bodyMedium
                text: "Нет каналов по запросу"
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button { visible: choice.selectedIds.length > 0; flat: true; text: "Очистить"; onClicked: choice.clear() }
            Item { Layout.fillWidth: true }
            Button { flat: true; text: "Отмена"; onClicked: sheet.close() }
            AuthButton {
                objectName: "channelSheetConfirm"
                text: choice.confirmText
                onClicked: {
                    sheet.chosen(choice.selectedIds)
                    sheet.close()
                }
            }
        }
    }
}
