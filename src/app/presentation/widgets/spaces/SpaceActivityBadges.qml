import QtQuick
import Vintorra

// The voice and count badges of one space row; the rules that fill them live in SpaceBadges.
Row {
    id: root

    property bool voiceVisible: false
    property string voiceText: ""
    property bool countVisible: false
    property string countText: ""
    property color countColor: Theme.unreadBadge
    property real countOpacity: 1

    spacing: 4

    Rectangle {
        visible: root.voiceVisible
        height: 18
        width: voiceRow.implicitWidth + 10
        radius: 9
        color: Theme.online

        Row {
            id: voiceRow
            anchors.centerIn: parent
            spacing: 2

            MaterialIcon {
                name: "mic"
                size: 12
                color: Theme.onAccent
            }
            Text {
                text: root.voiceText
                color: Theme.onAccent
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }

    Rectangle {
        visible: root.countVisible
        opacity: root.countOpacity
        height: 18
        width: Math.max(18, countLabel.implicitWidth + 10)
        radius: 9
        color: root.countColor

        Text {
            id: countLabel
            anchors.centerIn: parent
            text: root.countText
            color: Theme.onAccent
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
