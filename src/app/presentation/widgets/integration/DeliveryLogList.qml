pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One delivery log list: a progress ring while the first load runs, the error with "Повторить",
// the empty text, or the tiles. A tap on a tile asks for its details.
Item {
    id: logList

    property var rowsModel
    property bool loading: false
    property bool hasList: false
    property string error
    property string emptyText: "Нет записей"

    signal retryRequested()
    signal rowTapped(var detail)

    BusySpinner { anchors.centerIn: parent; visible: logList.loading && !logList.hasList; running: visible }
    ColumnLayout {
        objectName: "logError"
        anchors.centerIn: parent
        visible: !logList.loading && logList.error.length > 0
        spacing: 8
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "error_outline"; size: 48; color: Qt.alpha(Theme.danger, 0.7) }
        AppText { Layout.alignment: Qt.AlignHCenter; Layout.maximumWidth: logList.width - 48; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: logList.error }
        Button { Layout.alignment: Qt.AlignHCenter; flat: true; text: "Повторить"; onClicked: logList.retryRequested() }
    }
    ColumnLayout {
        objectName: "logEmpty"
        anchors.centerIn: parent
        visible: !logList.loading && logList.error.length === 0 && list.count === 0
        spacing: 8
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "history"; size: 48; color: Qt.alpha(Theme.scheme.onSurfaceVariant, 0.4) }
        AppText { Layout.alignment: Qt.AlignHCenter; text: logList.emptyText }
    }
    ListView {
        id: list
        objectName: "logRows"
        anchors.fill: parent
        anchors.margins: 16
        visible: logList.error.length === 0 && count > 0 && !(logList.loading && !logList.hasList)
        spacing: 8
        clip: true
        model: logList.rowsModel
        delegate: AbstractButton {
            id: tile
            required property string title
            required property string status
            required property string tone
            required property string subtitle
            required property string error
            required property var detail
            readonly property color toneColor: tile.tone === "success" ? Theme.success : tile.tone === "warning" ? Theme.warning : Theme.danger
            width: list.width
            implicitHeight: tileColumn.implicitHeight + 20
            onClicked: logList.rowTapped(tile.detail)
            background: Rectangle { radius: 8; color: Theme.appColors.secondaryBackground; border.color: Theme.components.cardBorder }
            ColumnLayout {
                id: tileColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 4
                RowLayout {
                    spacing: 8
                    MaterialIcon { name: tile.tone === "success" ? "check_circle" : "cancel"; size: 16; color: tile.toneColor }
                    AppText { objectName: "logTitle"; font.family: tile.status.length > 0 ? Theme.monoFamily : ""; fallbackColor: tile.status.length > 0 ? Theme.scheme.onSurface : tile.toneColor; text: tile.title }
                    AppText { visible: tile.status.length > 0; fallbackColor: tile.toneColor; text: tile.status }
                    Item { Layout.fillWidth: true }
                }
                AppText { Layout.fillWidth: true; elide: Text.ElideRight; textStyle: Theme.bodySmall; text: tile.subtitle }
                AppText {
                    visible: tile.error.length > 0
                    Layout.fillWidth: true
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    fallbackColor: Qt.alpha(Theme.danger, 0.8)
                    text: tile.error
                }
            }
        }
    }
}
