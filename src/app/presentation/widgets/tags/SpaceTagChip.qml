import QtQuick
import QtQuick.Layouts
import Vintorra

// One tag as a coloured chip: its icon and name in the tag's colour on a light fill of it; with
// `removable`, a close mark that asks for the tag to be taken off.
Rectangle {
    id: chip

    property string name
    property string tagColor
    property string icon
    property bool compact: false
    property bool removable: false
    readonly property color tint: TagStyle.chipColor(tagColor)

    signal removeClicked()

    radius: 4
    color: Qt.alpha(tint, 0.14)
    border.color: Qt.alpha(tint, 0.35)
    implicitWidth: row.implicitWidth + (compact ? 8 : 16)
    implicitHeight: row.implicitHeight + (compact ? 4 : 8)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon {
            visible: chip.icon.length > 0
            name: TagStyle.iconPicture(chip.icon)
            color: chip.tint
            size: chip.compact ? 12 : 14
        }
        Text {
            text: chip.name
            color: chip.tint
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.maximumWidth: 200
            font.pixelSize: chip.compact ? 12 : 13
            font.weight: chip.compact ? Font.Normal : Font.Medium
        }
        MaterialIcon {
            objectName: "chipRemove"
            visible: chip.removable
            name: "close"
            color: chip.tint
            size: chip.compact ? 12 : 14
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chip.removeClicked()
            }
        }
    }
}
