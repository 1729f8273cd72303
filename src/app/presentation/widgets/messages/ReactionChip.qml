import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One reaction under a message: its emoji and count, accented when the user is among those who
// reacted. A tap toggles the user's own reaction; a long press or a right click asks for the
// details when the row offers them. The people who reacted show after the pointer rests 500 ms.
Rectangle {
    id: chip
    property string key
    property string value
    property int count: 0
    property bool byMe: false
    property string tooltip
    property bool detailsOffered: false
    signal tapped()
    signal detailsRequested()

    width: content.width + 16
    height: 26
    radius: 13
    color: chip.byMe ? Qt.alpha(Theme.accent, 0x1F / 255) : (hover.hovered ? Theme.appColors.secondaryBackground : Theme.scheme.surfaceContainerHighest)
    border.width: 1
    border.color: chip.byMe ? Qt.alpha(Theme.accent, 0x66 / 255) : Theme.scheme.outlineVariant

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.value
            textFormat: Text.PlainText
            font.family: "Noto Color Emoji"
            font.pixelSize: 14
        }
        Text {
            objectName: "reactionCount"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.count
            font.pixelSize: 12
            font.weight: Font.Medium
            color: chip.byMe ? Theme.accent : Theme.scheme.onSurfaceVariant
        }
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: chip.tapped()
        onLongPressed: if (chip.detailsOffered) chip.detailsRequested()
    }
    // A mouse area, not a tap handler: it takes the right click for itself, so the message row's
    // own right-click menu does not open under the details as well.
    MouseArea {
        anchors.fill: parent
        enabled: chip.detailsOffered
        acceptedButtons: Qt.RightButton
        onClicked: chip.detailsRequested()
    }
    PlainToolTip {
        objectName: "reactionTooltip"
        visible: hover.hovered && chip.tooltip !== ""
        delay: 500
        text: chip.tooltip
    }
}
