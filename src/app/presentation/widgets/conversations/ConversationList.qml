pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The current space's channels and direct chats; a click selects the conversation, which opens it
// in the messages panel. Names come from other people and are shown as plain text.
Flickable {
    id: root

    property QtObject conversations: typeof ConversationsProvider !== "undefined" ? ConversationsProvider : null
    readonly property ConversationsProvider provider: conversations as ConversationsProvider

    function select(id: string) {
        if (root.provider) root.provider.selectConversation(id, true)
    }

    // A row; it reaches nothing outside itself (an inline component cannot see this file's ids).
    contentHeight: column.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    component Row_: AbstractButton {
        id: item
        required property string conversationId
        required property string name
        required property int unreadCount
        required property bool selected
        property string iconName: "tag"
        height: 32
        hoverEnabled: true
        background: Rectangle {
            radius: 4
            color: item.selected ? Theme.selectedOverlay : (item.hovered ? Theme.hoverOverlay : "transparent")
        }
        contentItem: Item {
            MaterialIcon {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                name: item.iconName
                size: 16
                color: Theme.scheme.onSurfaceVariant
            }
            Text {
                x: 32
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 72
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: item.name
                font.pixelSize: 14
                font.bold: item.unreadCount > 0
                color: Theme.scheme.onSurface
            }
            Rectangle {
                visible: item.unreadCount > 0
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 18
                radius: 9
                color: "#ED4245"
                Text { anchors.centerIn: parent; text: item.unreadCount > 99 ? "99+" : item.unreadCount; color: "white"; font.pixelSize: 11; font.bold: true }
            }
        }
    }

    Column {
        id: column
        width: root.width
        spacing: 2
        Text { leftPadding: 8; topPadding: 8; text: "КАНАЛЫ"; font.pixelSize: 11; font.bold: true; color: Theme.appColors.mutedText }
        Repeater {
            model: root.provider ? root.provider.conversationsModel : null
            delegate: Row_ {
                required property bool isPublic
                objectName: "conversation_" + conversationId
                width: root.width
                onClicked: root.select(conversationId)
                iconName: isPublic ? "tag" : "lock_outline"
            }
        }
        Text { leftPadding: 8; topPadding: 12; text: "ЛИЧНЫЕ СООБЩЕНИЯ"; font.pixelSize: 11; font.bold: true; color: Theme.appColors.mutedText }
        Repeater {
            model: root.provider ? root.provider.directChatsModel : null
            delegate: Row_ {
                objectName: "direct_" + conversationId
                width: root.width
                onClicked: root.select(conversationId)
                iconName: "person"
            }
        }
    }
}
