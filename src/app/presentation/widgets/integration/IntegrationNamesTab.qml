import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A webhook tab's list as names only, with the holder's loading, error and empty states.
Item {
    id: tab

    required property var holder
    property string emptyText

    BusyIndicator { anchors.centerIn: parent; visible: tab.holder.listState === "loading"; running: visible }
    AppText {
        anchors.centerIn: parent
        visible: tab.holder.listState === "error" || tab.holder.listState === "empty"
        text: tab.holder.listState === "error" ? tab.holder.error : tab.emptyText
        color: tab.holder.listState === "error" ? Theme.danger : Theme.scheme.onSurfaceVariant
    }
    ListView {
        anchors.fill: parent
        anchors.margins: 16
        visible: tab.holder.listState === "list"
        spacing: 8
        model: tab.holder.entryNames
        delegate: AppText {
            required property string modelData
            text: modelData
        }
    }
}
