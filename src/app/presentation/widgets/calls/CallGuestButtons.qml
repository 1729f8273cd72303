import QtQuick
import Vintorra

// The guest controls in a voice channel's bar: "Пригласить гостя" and the lobby's door with the
// number of waiting guests. Shown only to moderators who are in this channel's call.
Row {
    id: buttons
    property string conversationId
    visible: guests.available
    spacing: 4

    CallGuestsModel { id: guests; conversationId: buttons.conversationId }

    IconButton {
        objectName: "guestInviteButton"
        iconName: "person_add"
        iconColor: Theme.components.appBarForeground
        tip: "Пригласить гостя"
        onClicked: (inviteSheet.createObject(buttons, { roomId: guests.roomId }) as GuestInviteSheet).open()
    }
    IconButton {
        objectName: "guestLobbyButton"
        iconName: "meeting_room"
        iconColor: Theme.components.appBarForeground
        tip: "Ожидающие гости"
        onClicked: (lobbySheet.createObject(buttons, { roomId: guests.roomId }) as GuestLobbySheet).open()
        Rectangle {
            objectName: "guestLobbyBadge"
            visible: guests.waitingCount > 0
            anchors.right: parent.right
            anchors.top: parent.top
            width: Math.max(16, badgeText.implicitWidth + 8)
            height: 16
            radius: 8
            color: Theme.danger
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: guests.waitingCount
                font.pixelSize: 10
                font.bold: true
                color: Theme.onAccent
            }
        }
    }

    Component { id: inviteSheet; GuestInviteSheet { onClosed: destroy() } }
    Component { id: lobbySheet; GuestLobbySheet { onClosed: destroy() } }
}
