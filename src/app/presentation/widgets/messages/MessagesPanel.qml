pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The chat column of the selected conversation: its header, the timeline with its jump button,
// and the composer. Rules live in MessagesPanelModel and the
// timeline model; this view only lays them out.
Item {
    id: root

    readonly property alias model: panel
    readonly property alias list: timelineList
    // Replies and edits go to the composer; threads to the thread panel when it lands.
    signal replyRequested(string messageId)
    signal editRequested(string messageId)
    signal threadRequested(string messageId)
    // The conversation's name in the header was tapped (the information panel opens or closes).
    signal headerTapped()

    MessagesPanelModel {
        id: panel
    }
    Binding { target: panel.timeline; property: "linkColor"; value: Theme.appColors.linkText }
    Binding { target: panel.timeline; property: "codeBackgroundColor"; value: Theme.appColors.inlineCodeBackground }
    Binding { target: panel.timeline; property: "inlineCodeColor"; value: Theme.appColors.inlineCodeText }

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
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: panel.isDirect ? "person" : (panel.isPublic ? "tag" : "lock_outline")
                    size: 20
                    color: Theme.scheme.onSurfaceVariant
                }
                Text {
                    objectName: "conversationTitle"
                    TapHandler { onTapped: root.headerTapped() }
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 80
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: panel.conversationName
                    color: Theme.scheme.onSurface
                    font.pixelSize: 14
                    font.bold: true
                }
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
            anchors.bottom: composerSlot.top
            width: parent.width
            panel: panel
            onReplyRequested: id => root.replyRequested(id)
            onEditRequested: id => root.editRequested(id)
            onThreadRequested: id => root.threadRequested(id)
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
