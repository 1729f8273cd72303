import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One device session: icon by device type, name (with "Текущая" for this device), location and
// address, and when it was last used. Other devices' tiles open their actions.
Rectangle {
    id: tile
    property var session: ({})
    property bool current: false
    signal tapped()

    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: Theme.scheme.surface
    border.width: current ? 2 : 1
    border.color: current ? Theme.accent : Theme.scheme.outlineVariant

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Rectangle {
            width: 40; height: 40; radius: 20
            color: tile.current ? Qt.alpha(Theme.accent, 0.15) : Theme.appColors.secondaryBackground
            MaterialIcon {
                anchors.centerIn: parent
                name: tile.session.deviceIcon || "devices"
                size: 22
                color: tile.current ? Theme.accent : Theme.scheme.onSurfaceVariant
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            RowLayout {
                AppText {
                    text: tile.session.deviceName || ""
                    elide: Text.ElideRight
                    textStyle: Theme.bodyLarge
                    Layout.fillWidth: true
                }
                Rectangle {
                    visible: tile.current
                    radius: 6
                    color: Theme.accent
                    implicitWidth: badge.implicitWidth + 12
                    implicitHeight: badge.implicitHeight + 4
                    Text { id: badge; anchors.centerIn: parent; text: "Текущая"; color: Theme.onAccent; font.pixelSize: 11 }
                }
            }
            AppText { text: tile.session.subtitle || ""; elide: Text.ElideRight; textStyle: Theme.bodySmall; Layout.fillWidth: true }
            AppText { text: tile.session.lastUsed || ""; textStyle: Theme.bodySmall; color: Theme.appColors.mutedText }
        }
        MaterialIcon { visible: !tile.current; name: "chevron_right" }
    }
    MouseArea {
        anchors.fill: parent
        enabled: !tile.current
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.tapped()
    }
}
