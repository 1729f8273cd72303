pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The chat column of the selected conversation: its header, the timeline with its jump button,
// and the composer. Rules live in MessagesPanelModel and the
// timeline model; this view only lays them out. Answers only the user sees (a command answered
// privately, a failed poll vote) show as notices while the panel is on screen.
EphemeralCommandListener {
    id: root

    readonly property alias model: panel
    readonly property alias list: timelineList
    // Replies and edits go to the composer; threads to the thread panel when it lands.
    signal replyRequested(string messageId)
    signal editRequested(string messageId)
    signal threadRequested(string messageId)
    // The conversation's name in the header was tapped (the information panel opens or closes).
    signal headerTapped()
    // The header's search button: a search in this conversation.
    signal searchRequested()

    MessagesPanelModel {
        id: panel
    }
    Binding { target: panel.timeline; property: "linkColor"; value: Theme.appColors.linkText }
    Binding { target: panel.timeline; property: "codeBackgroundColor"; value: Theme.appColors.inlineCodeBackground }
    Binding { target: panel.timeline; property: "inlineCodeColor"; value: Theme.appColors.inlineCodeText }

    // Above the conversation and above the empty column alike.
    VerificationBanner {
        id: verificationBanner
        width: parent.width
        z: 1
    }

    Column {
        objectName: "noConversation"
        anchors.centerIn: parent
        visible: !panel.hasConversation
        spacing: 12
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "chat_bubble_outline"
            size: 64
            color: Theme.appColors.mutedText
        }
        Text {
            text: "Выберите беседу, чтобы начать общение"
            color: Theme.appColors.mutedText
            font.pixelSize: 14
        }
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: verificationBanner.height
        visible: panel.hasConversation

        Rectangle {
            id: header
            objectName: "messagesHeader"
            width: parent.width
            height: 56
            color: Theme.components.pageBackground
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                spacing: 8
                // A direct chat shows its companion: the picture with the online dot, or a plain
                // person for a deleted account.
                Item {
                    objectName: "companionAvatar"
                    visible: panel.isDirect
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    UserAvatar {
                        size: 24
                        url: panel.companionAvatarUrl
                        name: panel.companionDeleted ? "" : panel.conversationName
                        seedId: panel.companionId
                        neutral: panel.companionDeleted
                        iconName: panel.companionDeleted ? "person" : ""
                    }
                    OnlineStatusIndicator {
                        objectName: "companionOnline"
                        visible: panel.companionOnline
                        diameter: 10
                        ringColor: Theme.components.pageBackground
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.rightMargin: -2
                        anchors.bottomMargin: -2
                    }
                }
                MaterialIcon {
                    visible: !panel.isDirect
                    anchors.verticalCenter: parent.verticalCenter
                    name: panel.isPublic ? "tag" : "lock_outline"
                    size: 20
                    color: Theme.scheme.onSurfaceVariant
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 168
                    TapHandler { onTapped: root.headerTapped() }
                    Text {
                        objectName: "conversationTitle"
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: panel.title
                        color: panel.companionDeleted ? Theme.appColors.mutedText : Theme.scheme.onSurface
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Text {
                        objectName: "companionPresence"
                        visible: text.length > 0
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: panel.presenceText
                        color: panel.companionOnline ? Theme.online : Theme.appColors.mutedText
                        font.pixelSize: 11
                    }
                }
            }
            // A direct chat calls its companion; the call page opens once the call is answered.
            AbstractButton {
                id: callButton
                objectName: "startCallButton"
                visible: panel.isDirect && !panel.companionDeleted && !!RtcProvider
                // Not while a call rings in or out; from a running call or channel after asking.
                enabled: RtcProvider ? RtcProvider.status !== 1 && RtcProvider.status !== 2 : false
                anchors.right: parent.right
                anchors.rightMargin: 52
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                hoverEnabled: true
                Accessible.name: "Позвонить"
                ToolTip.visible: hovered
                ToolTip.text: "Позвонить"
                background: Rectangle { radius: width / 2; color: callButton.hovered ? Theme.hoverOverlay : "transparent" }
                contentItem: MaterialIcon { name: "call"; size: 20; color: Theme.scheme.onSurfaceVariant; opacity: callButton.enabled ? 1 : 0.4 }
                onClicked: {
                    if (!RtcProvider || !ConversationsProvider) return
                    const conversationId = ConversationsProvider.selectedConversationId
                    const name = panel.title
                    const avatarUrl = panel.companionAvatarUrl
                    const spaceId = ConversationsProvider.currentSpaceId
                    switchConfirmation.ask(() => RtcProvider.requestStartCall(conversationId, name, avatarUrl, spaceId))
                }
                MediaSwitchConfirmation { id: switchConfirmation }
            }
            AbstractButton {
                id: searchButton
                objectName: "chatSearchButton"
                anchors.right: parent.right
                anchors.rightMargin: callButton.visible ? 96 : 52
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                hoverEnabled: true
                Accessible.name: "Поиск в этом чате"
                ToolTip.visible: hovered
                ToolTip.text: "Поиск в этом чате (Ctrl+F)"
                background: Rectangle { radius: width / 2; color: searchButton.hovered ? Theme.hoverOverlay : "transparent" }
                contentItem: MaterialIcon { name: "search"; size: 20; color: Theme.scheme.onSurfaceVariant }
                onClicked: root.searchRequested()
            }
            NotificationBellButton {
                objectName: "notificationBell"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                followsSelection: true
                conversationName: panel.conversationName
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.scheme.outlineVariant
            }
        }

        MessageTimeline {
            id: timelineList
            objectName: "messageTimeline"
            anchors.top: header.bottom
            anchors.bottom: deletedBanner.top
            width: parent.width
            panel: panel
            onReplyRequested: id => root.replyRequested(id)
            onEditRequested: id => root.editRequested(id)
            onThreadRequested: id => root.threadRequested(id)
        }

        // Nothing written here reaches a companion who deleted the account.
        Rectangle {
            id: deletedBanner
            objectName: "deletedCompanionBanner"
            anchors.bottom: composerSlot.top
            width: parent.width
            visible: panel.companionDeleted
            height: visible ? deletedText.implicitHeight + 24 : 0
            color: Theme.scheme.surfaceContainerHighest
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.scheme.outlineVariant
            }
            MaterialIcon {
                id: deletedIcon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "info"
                size: 18
                color: Theme.scheme.onSurfaceVariant
            }
            Text {
                id: deletedText
                anchors.left: deletedIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                text: "Пользователь удалил аккаунт. Сообщения больше не доставляются."
                color: Theme.scheme.onSurfaceVariant
                font.pixelSize: 14
            }
        }

        // The composer.
        Item {
            id: composerSlot
            objectName: "composerSlot"
            anchors.bottom: parent.bottom
            width: parent.width
            height: composerInput.implicitHeight
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.scheme.outlineVariant
            }
            MessageInput {
                id: composerInput
                objectName: "messageInput"
                width: parent.width
                enabled: panel.composerEnabled
            }
            Connections {
                target: root
                function onReplyRequested(messageId: string) { composerInput.composer.startReply(messageId) }
                function onEditRequested(messageId: string) { composerInput.composer.startEdit(messageId) }
            }
        }

        // Files dragged from the desktop over the column go to the composer.
        ChatDropZone {
            objectName: "chatDropZone"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            onFilesDropped: urls => composerInput.composer.dropFiles(urls)
        }
    }
}
