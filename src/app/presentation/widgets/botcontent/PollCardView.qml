pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// A poll under its message: the question, one row per option with its share, bar and vote count,
// and the total. Pressing an option votes for it; pressing the own vote withdraws it. What is shown
// comes from the polls holder once the card has registered the poll (`PollCardModel`), so the
// reader's vote shows at once and other readers' votes arrive live.
BotContentView {
    id: root

    objectName: "pollCard"
    implicitHeight: card.height + 8

    PollCardModel {
        id: pollModel
        poll: root.part.content || ({})
    }

    Rectangle {
        id: card
        y: 8
        width: Math.min(root.width, 520)
        height: column.implicitHeight + 24
        radius: 8
        color: Theme.scheme.surface
        border.width: 1
        border.color: Theme.scheme.outlineVariant

        Column {
            id: column
            x: 12
            y: 12
            width: card.width - 24
            spacing: 12

            Row {
                width: column.width
                spacing: 8
                MaterialIcon {
                    id: pollSign
                    name: "poll"
                    size: 20
                    color: Theme.appColors.mutedText
                }
                Text {
                    objectName: "pollQuestion"
                    width: column.width - pollSign.width - 8 - (closedBadge.visible ? closedBadge.width + 8 : 0)
                    anchors.verticalCenter: pollSign.verticalCenter
                    textFormat: Text.PlainText
                    text: pollModel.question
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: Theme.scheme.onSurface
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    id: closedBadge
                    objectName: "pollClosedBadge"
                    visible: pollModel.closed
                    anchors.verticalCenter: pollSign.verticalCenter
                    width: closedText.implicitWidth + 12
                    height: closedText.implicitHeight + 6
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.scheme.outlineVariant
                    Text {
                        id: closedText
                        anchors.centerIn: parent
                        text: "Опрос закрыт"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.appColors.mutedText
                    }
                }
            }

            Column {
                width: column.width
                spacing: 8
                Repeater {
                    model: pollModel
                    delegate: PollOptionRow {
                        width: column.width
                        enabled: pollModel.votable
                        onPressed: optionId => pollModel.vote(optionId)
                    }
                }
            }

            Item {
                width: column.width
                height: Math.max(total.implicitHeight, 16)
                Text {
                    id: total
                    objectName: "pollTotal"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pollModel.totalText
                    font.pixelSize: 12
                    color: Theme.appColors.mutedText
                }
                BusySpinner {
                    objectName: "pollPending"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    visible: pollModel.pending
                    running: visible
                }
            }
        }
    }
}
