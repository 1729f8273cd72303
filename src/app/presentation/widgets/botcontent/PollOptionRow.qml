import QtQuick
import Vintorra

// One option of a poll card: radio sign, text and share, a bar of the share and the vote count.
// A disabled row (a closed poll, a vote on its way) neither takes presses nor reacts to the mouse.
Rectangle {
    id: row

    required property string optionId
    required property string optionText
    required property string percent
    required property real share
    required property string votes
    required property bool selected
    required property int index

    signal pressed(string optionId)

    // Grows from empty when the row is made, then follows the share.
    property real fill: 0

    objectName: "pollOption_" + row.index
    implicitHeight: content.implicitHeight + 16
    height: implicitHeight
    radius: 6
    border.width: 1
    border.color: row.selected ? Theme.accent : Theme.scheme.outlineVariant
    color: row.selected ? Qt.alpha(Theme.appColors.accentBackground, 0.75)
                        : (row.enabled && hover.hovered ? Theme.scheme.surfaceContainerHigh : Theme.scheme.surface)
    Behavior on color { ColorAnimation { duration: 140 } }
    Behavior on fill { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Component.onCompleted: row.fill = Qt.binding(() => row.share)

    Column {
        id: content
        x: 10
        y: 8
        width: row.width - 20
        spacing: 0

        Row {
            width: content.width
            spacing: 8
            MaterialIcon {
                id: radio
                objectName: "pollOptionRadio"
                name: row.selected ? "radio_button_checked" : "radio_button_unchecked"
                size: 18
                color: row.selected ? Theme.accent : Theme.appColors.mutedText
            }
            Text {
                objectName: "pollOptionText"
                width: content.width - radio.width - percentLabel.implicitWidth - 16
                anchors.verticalCenter: radio.verticalCenter
                textFormat: Text.PlainText
                text: row.optionText
                font.pixelSize: 14
                color: row.enabled ? Theme.scheme.onSurface : Theme.appColors.mutedText
                elide: Text.ElideRight
            }
            Text {
                id: percentLabel
                objectName: "pollOptionPercent"
                anchors.verticalCenter: radio.verticalCenter
                text: row.percent
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.scheme.onSurface
            }
        }
        Item { width: 1; height: 8 }
        Rectangle {
            width: content.width
            height: 5
            radius: 2.5
            color: Qt.alpha(Theme.appColors.mutedText, 0.12)
            Rectangle {
                objectName: "pollOptionBar"
                width: parent.width * Math.max(0, Math.min(1, row.fill))
                height: parent.height
                radius: 2.5
                color: row.selected ? Theme.accent : Qt.alpha(Theme.appColors.mutedText, 0.35)
            }
        }
        Item { width: 1; height: 4 }
        Text {
            objectName: "pollOptionVotes"
            text: row.votes
            font.pixelSize: 12
            color: Theme.appColors.mutedText
        }
    }

    HoverHandler {
        id: hover
        enabled: row.enabled
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: row.enabled
        onTapped: row.pressed(row.optionId)
    }
}
