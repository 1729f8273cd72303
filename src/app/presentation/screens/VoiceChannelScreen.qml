pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The page of one voice channel: connected here, the participants and the call's controls;
// connecting, a spinner; otherwise "Не подключён" with the last error and a join button. Leaving
// the page keeps the user in the channel; only the hang-up control leaves it, and then this page
// (and nothing beneath it) closes.
Page {
    id: page

    property int pageId: 0
    property string conversationId

    background: Rectangle { color: Theme.components.pageBackground }

    VoiceChannelScreenModel {
        id: screen
        conversationId: page.conversationId
        onCloseRequested: Navigator.close(page.pageId)
    }

    VoiceChannelChatModel {
        id: chat
        conversationId: page.conversationId
        onFailed: text => SnackBar.show(text, 3000)
    }
    // Below this width the chat takes the whole page instead of sitting beside the call.
    readonly property bool narrow: page.width < 700
    // Notices rise above the call's controls while they show.
    readonly property real noticeClearance: callBody.visible ? controlsStrip.height : 0
    // ... and the tiles give way to a shown notice, so it covers none of their name chips.
    readonly property real noticeRoom: StackView.view ? Number(Object(StackView.view).noticeRoom) || 0 : 0

    CallChatBadge {
        id: chatBadge
        conversationId: page.conversationId
        chatOpen: chat.open
    }

    // A moderator's notices; removed from the call, the user acknowledges it and the page closes.
    VideoEffectsDialog { id: effectsDialog }

    CallRemovalDialog { onAcknowledged: Navigator.close(page.pageId) }

    header: AppBar {
        objectName: "voiceChannelBar"
        title: screen.title
        subtitle: screen.subtitle
        subtitleName: "voiceChannelSubtitle"
        popOnBack: false
        onBackClicked: Navigator.close(page.pageId)
        // The channel's chat beside the call (on the main screen in a narrow window).
        IconButton {
            objectName: "voiceChannelChatButton"
            visible: screen.connectedHere && screen.hasRoom
            iconName: "chat"
            iconColor: Theme.components.appBarForeground
            tip: "Чат"
            onClicked: {
                chatBadge.clear()
                chat.toggle()
            }
            CallButtonBadge {
                objectName: "voiceChannelChatBadge"
                count: chatBadge.count
            }
        }
        // Guest invites and the lobby, for moderators in this channel's call.
        CallGuestButtons {
            objectName: "voiceChannelGuests"
            conversationId: page.conversationId
        }
        // The channel's information and who belongs to it, guests of its call included: this page
        // has no chat header to open it from.
        IconButton {
            objectName: "voiceChannelInfo"
            iconName: "info_outline"
            iconColor: Theme.components.appBarForeground
            tip: "О канале"
            onClicked: Navigator.push("ConversationInfoScreen", { conversationId: page.conversationId })
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: chatPanel.visible && !page.narrow ? chatDivider.left : parent.right
        visible: !(chatPanel.visible && page.narrow)
    }

    Rectangle {
        id: chatDivider
        visible: chatPanel.visible && !page.narrow
        anchors.right: chatPanel.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.scheme.outlineVariant
    }

    VoiceChannelChatPanel {
        id: chatPanel
        objectName: "voiceChannelChat"
        visible: chat.open
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: page.narrow ? page.width : 350
        chat: chat
        onCloseRequested: chat.close()
    }

    ColumnLayout {
        id: callBody
        objectName: "voiceChannelCall"
        anchors.fill: body
        visible: screen.connectedHere && body.visible
        spacing: 0

        ScreenShareLayout {
            id: shareLayout
            objectName: "voiceChannelGridShares"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: model.count > 0
            provider: screen.connectedHere ? screen.provider : null
            onFullscreenRequested: Navigator.push("ScreenShareFullscreenView")
        }
        ParticipantsGrid {
            objectName: "voiceChannelGrid"
            visible: !shareLayout.visible
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            provider: screen.connectedHere ? screen.provider : null
            showAloneHint: true
        }
        Item {
            objectName: "voiceChannelNoticeRoom"
            Layout.fillWidth: true
            Layout.preferredHeight: page.noticeRoom
        }
        Rectangle {
            id: controlsStrip
            Layout.fillWidth: true
            Layout.preferredHeight: controls.implicitHeight + 16
            color: Theme.mediaBackdrop
            CallControlsBar {
                id: controls
                objectName: "voiceChannelControls"
                anchors.centerIn: parent
                width: Math.min(parent.width, implicitWidth)
                provider: screen.connectedHere ? screen.provider : null
                Component.onCompleted: controls.model.leaveByOwner = true
                Connections {
                    target: controls.model
                    function onLeaveRequested() { screen.leave() }
                    function onVideoEffectsRequested() { effectsDialog.open() }
                }
            }
        }
    }

    Column {
        objectName: "voiceChannelConnecting"
        anchors.centerIn: body
        visible: screen.connectingHere && body.visible
        spacing: 16
        BusySpinner { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Подключение..."
            font.pixelSize: 14
            color: Theme.scheme.onSurfaceVariant
        }
    }

    Column {
        objectName: "voiceChannelIdle"
        anchors.centerIn: body
        width: Math.min(body.width - 32, 420)
        visible: !screen.connectedHere && !screen.connectingHere && body.visible
        spacing: 16
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "volume_up"
            size: 48
            color: Theme.scheme.onSurfaceVariant
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Не подключён"
            font.pixelSize: 16
            color: Theme.scheme.onSurface
        }
        Text {
            objectName: "voiceChannelError"
            width: parent.width
            visible: screen.error.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: screen.error
            font.pixelSize: 14
            color: Theme.danger
        }
        Button {
            objectName: "voiceChannelJoin"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Присоединиться к каналу"
            onClicked: screen.join()
        }
    }
}
