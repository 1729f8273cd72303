import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The thread summary under a message: who took part, how many replies, what is new and how long
// ago. Shown only while the thread has replies; a tap asks to open the thread.
Item {
    id: root

    required property threadStripContent strip
    signal tapped()

    objectName: "threadSummary"
    visible: root.strip.shown
    width: stripRow.implicitWidth + 12
    height: root.strip.shown ? 28 : 0
    ToolTip.visible: stripHover.hovered
    ToolTip.delay: 500
    ToolTip.text: "Открыть тред"
    HoverHandler { id: stripHover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: root.tapped() }
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: stripHover.hovered ? Qt.alpha(Theme.deepAccent, 0x14 / 255) : "transparent"
        Behavior on color { ColorAnimation { duration: 100 } }
    }
    Row {
        id: stripRow
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: root.strip.lastAuthorId !== "" ? 34 : 20
            height: 20
            UserAvatar {
                size: 20
                url: root.strip.rootAvatarUrl
                name: root.strip.rootAuthorName
                seedId: root.strip.rootAuthorId
            }
            UserAvatar {
                objectName: "threadLastAuthor"
                visible: root.strip.lastAuthorId !== ""
                x: 14
                size: 20
                url: root.strip.lastAuthorAvatarUrl
                name: root.strip.lastAuthorName
                seedId: root.strip.lastAuthorId
            }
        }
        Rectangle {
            objectName: "threadNewsDot"
            visible: root.strip.news
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: Theme.deepAccent
        }
        Text {
            objectName: "threadCount"
            anchors.verticalCenter: parent.verticalCenter
            text: root.strip.countLabel
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.deepAccent
        }
        Text {
            objectName: "threadNew"
            visible: text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.strip.newLabel !== "" ? "· " + root.strip.newLabel : ""
            font.pixelSize: 12
            color: Theme.deepAccent
        }
        Text {
            objectName: "threadTime"
            visible: text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.strip.timeLabel !== "" ? "· " + root.strip.timeLabel : ""
            font.pixelSize: 12
            color: Theme.grey
        }
    }
}
