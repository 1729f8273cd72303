pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// Who reacted to a message, one tab per reaction. Opens at once with what the message holds and
// shows the full lists when they arrive; at most half the window high. A tap on a person closes
// the sheet and then opens the profile.
Drawer {
    id: sheet

    function openFor(panel: MessagesPanelModel, messageId: string) {
        details.startFor(panel, messageId)
        open()
    }

    ReactionDetailsModel { id: details }

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 400
    height: details.empty ? 120 : Math.min(parent ? parent.height / 2 : 400, 28 + 44 + 1 + Math.max(60, users.contentHeight + 16))
    padding: 0
    background: Rectangle {
        color: Theme.scheme.surface
        radius: 16
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    Text {
        objectName: "noReactions"
        anchors.centerIn: parent
        visible: details.empty
        text: "Нет реакций"
        font.pixelSize: 14
        color: Theme.appColors.mutedText
    }

    Item {
        anchors.fill: parent
        visible: !details.empty

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 32
            height: 4
            radius: 2
            color: Theme.scheme.outlineVariant
        }

        ListView {
            id: tabs
            objectName: "reactionTabs"
            y: 24
            x: 12
            width: parent.width - 24
            height: 36
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: details.tabs
            delegate: AbstractButton {
                id: tab
                required property int index
                required property string value
                required property int count
                required property bool selected
                objectName: "reactionTab" + index
                height: 32
                leftPadding: 10
                rightPadding: 10
                width: implicitContentWidth + 20
                onClicked: details.selectTab(index)
                background: Rectangle {
                    radius: 16
                    color: tab.selected ? Qt.alpha(Theme.accent, 0x1F / 255) : "transparent"
                    border.width: 1
                    border.color: tab.selected ? Qt.alpha(Theme.accent, 0x66 / 255) : Theme.scheme.outlineVariant
                }
                contentItem: Row {
                    spacing: 6
                    Text { anchors.verticalCenter: parent.verticalCenter; text: tab.value; textFormat: Text.PlainText; font.family: "Noto Color Emoji"; font.pixelSize: 16 }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.count
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: tab.selected ? Theme.accent : Theme.scheme.onSurfaceVariant
                    }
                }
            }
        }

        Rectangle { id: divider; anchors.top: tabs.bottom; anchors.topMargin: 4; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }

        BusySpinner {
            objectName: "reactionUsersLoading"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: divider.bottom
            anchors.topMargin: 12
            visible: details.waitingForUsers
            running: visible
        }
        Text {
            objectName: "reactionCountOnly"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: divider.bottom
            anchors.topMargin: 20
            visible: details.countText !== ""
            text: details.countText
            font.pixelSize: 14
            color: Theme.scheme.onSurfaceVariant
        }

        ListView {
            id: users
            objectName: "reactionUsers"
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            anchors.topMargin: 8
            x: 16
            width: parent.width - 32
            clip: true
            model: details.users
            delegate: AbstractButton {
                id: person
                required property string userId
                required property string displayName
                required property string avatarUrl
                objectName: "reactionUser_" + userId
                width: ListView.view.width
                height: 32
                hoverEnabled: true
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: {
                    const id = person.userId
                    sheet.close()
                    details.openProfile(id, sheet.width)
                }
                background: Rectangle { radius: 6; color: person.hovered ? Theme.hoverOverlay : "transparent" }
                contentItem: Row {
                    spacing: 10
                    UserAvatar {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 16
                        url: person.avatarUrl
                        name: person.displayName
                        seedId: person.userId
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: person.displayName
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: Theme.scheme.onSurface
                    }
                }
            }
        }
    }
}
