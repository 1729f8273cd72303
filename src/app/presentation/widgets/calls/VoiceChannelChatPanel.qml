pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vintorra

// The channel's chat beside the call: a header that closes it, the channel's messages as the
// main screen's timeline shows them, and the composer writing into the channel. The list is the
// page's own (`chat`'s), so the main screen's selection stays as it was. A thread opened here (the
// call's own chat, or a row's thread) takes the panel; its back arrow returns to the channel.
Rectangle {
    id: root

    property VoiceChannelChatModel chat: null
    readonly property QtObject messages: chat ? chat.messages : null
    signal closeRequested()

    color: Theme.components.pageBackground

    Loader {
        objectName: "voiceChatThread"
        anchors.fill: parent
        active: root.chat !== null && root.chat.threadShown
        visible: active
        source: "../threads/ThreadScreen.qml"
        onLoaded: (item as ThreadScreen).asPage = true
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !(root.chat !== null && root.chat.threadShown)
        spacing: 0

        Rectangle {
            objectName: "voiceChatHeader"
            Layout.fillWidth: true
            implicitHeight: 56
            color: "transparent"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 8
                MaterialIcon {
                    name: root.chat !== null && root.chat.hasCallThread ? "forum" : "chat"
                    size: 20
                    color: Theme.scheme.onSurfaceVariant
                }
                Text {
                    Layout.fillWidth: true
                    text: "Чат"
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.scheme.onSurface
                }
                IconButton {
                    objectName: "voiceChatClose"
                    tip: "Закрыть"
                    iconName: "close"
                    onClicked: root.closeRequested()
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
        }

        MessagesPanelModel {
            id: chatList
            messagesObject: root.messages
        }
        Binding { target: chatList.timeline; property: "linkColor"; value: Theme.appColors.linkText }
        Binding { target: chatList.timeline; property: "codeBackgroundColor"; value: Theme.appColors.inlineCodeBackground }
        Binding { target: chatList.timeline; property: "inlineCodeColor"; value: Theme.appColors.inlineCodeText }
        MessageTimeline {
            objectName: "voiceChatTimeline"
            Layout.fillWidth: true
            Layout.fillHeight: true
            panel: chatList
            onReplyRequested: id => chatComposer.composer.startReply(id)
            onEditRequested: id => chatComposer.composer.startEdit(id)
            onThreadRequested: id => root.chat.openThreadOfMessage(id)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.scheme.outlineVariant }
        MessageInput {
            id: chatComposer
            objectName: "voiceChatComposer"
            Layout.fillWidth: true
            messages: root.messages
        }
    }
}
