pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The open thread: beside the chat on wide windows, as a page below 945 wide (`asPage`). Its
// header names the thread and where it hangs, offers pin and rename to holders of the pin right
// and closes it; under the root message the replies, newest at the bottom.
Rectangle {
    id: root

    property bool asPage: false
    signal closeRequested()
    readonly property alias thread: thread

    color: Theme.components.threadPanelBackground

    ThreadPanelModel {
        id: thread
        onSnackbar: text => SnackBar.show(text, 4000)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "threadHeader"
            Layout.fillWidth: true
            implicitHeight: 56
            color: "transparent"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                IconButton {
                    objectName: "threadBack"
                    visible: root.asPage
                    iconName: "arrow_back"
                    iconColor: Theme.scheme.onSurface
                    onClicked: thread.close()
                }
                MaterialIcon { name: "forum"; size: 20; color: Theme.deepAccent }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        objectName: "threadTitle"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: thread.title
                        font.pixelSize: 15
                        font.bold: true
                        color: Theme.scheme.onSurface
                    }
                    Text {
                        visible: !root.asPage && thread.subtitle.length > 0
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: thread.subtitle
                        font.pixelSize: 12
                        color: Theme.appColors.mutedText
                    }
                }
                IconButton {
                    objectName: "pinThread"
                    visible: thread.canPin
                    enabled: !thread.pinning
                    tip: thread.isPinned ? "Открепить" : (root.asPage ? "Закрепить" : "Закрепить в sidebar")
                    iconName: "push_pin"
                    iconColor: thread.isPinned ? Theme.accent : Theme.scheme.onSurfaceVariant
                    onClicked: thread.togglePin()
                }
                IconButton {
                    objectName: "renameThread"
                    visible: thread.canPin
                    tip: root.asPage ? "Переименовать" : "Переименовать тред"
                    iconName: "edit"
                    onClicked: renameDialog.ask("", thread.title)
                }
                IconButton {
                    objectName: "closeThread"
                    visible: !root.asPage
                    tip: "Закрыть"
                    iconName: "close"
                    onClicked: thread.close()
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.scheme.outlineVariant }
        }

        // The root message as a timeline row on a faint tint with the accent line, then the replies
        // caption.
        Rectangle {
            objectName: "threadRoot"
            Layout.fillWidth: true
            implicitHeight: rootColumn.implicitHeight + 8
            color: Theme.components.threadRootTint
            Rectangle { width: 2; height: parent.height; color: Theme.deepAccent }
            Column {
                id: rootColumn
                x: 2
                y: 4
                width: parent.width - 2
                Repeater {
                    model: thread.root
                    delegate: MessageBubble {
                        width: rootColumn.width
                        panel: replyList
                        timeline: thread.root
                        standalone: true
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.components.hairline }
            Text { text: "ОТВЕТЫ"; font.pixelSize: 11; font.letterSpacing: 1.3; color: Theme.appColors.mutedText }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.components.hairline }
        }

        // The replies as the timeline shows messages, then the composer that answers in the thread.
        MessagesPanelModel {
            id: replyList
            messagesObject: thread.messages
            isThread: true
        }
        Binding { target: replyList.timeline; property: "linkColor"; value: Theme.appColors.linkText }
        Binding { target: replyList.timeline; property: "codeBackgroundColor"; value: Theme.appColors.inlineCodeBackground }
        Binding { target: replyList.timeline; property: "inlineCodeColor"; value: Theme.appColors.inlineCodeText }
        Binding { target: thread.root; property: "linkColor"; value: Theme.appColors.linkText }
        Binding { target: thread.root; property: "codeBackgroundColor"; value: Theme.appColors.inlineCodeBackground }
        Binding { target: thread.root; property: "inlineCodeColor"; value: Theme.appColors.inlineCodeText }
        Binding { target: thread.root; property: "baseFontSize"; value: replyList.timeline.baseFontSize }
        MessageTimeline {
            id: replies
            objectName: "threadReplies"
            Layout.fillWidth: true
            Layout.fillHeight: true
            panel: replyList
            onReplyRequested: id => threadComposer.composer.startReply(id)
            onEditRequested: id => threadComposer.composer.startEdit(id)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.scheme.outlineVariant }
        MessageInput {
            id: threadComposer
            objectName: "threadComposer"
            Layout.fillWidth: true
            messages: thread.messages
            isThread: true
        }
    }

    // A thread is opened to answer in it: its composer takes the keyboard, as the chat's does when
    // a conversation opens.
    Component.onCompleted: threadComposer.field.forceActiveFocus()

    ThreadRenameDialog {
        id: renameDialog
        onSubmitted: (threadId, typed) => thread.rename(typed)
    }
}
