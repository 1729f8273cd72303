import QtQuick
import Vintorra

// What the composer is doing besides writing: editing a message, answering one, or both.
Column {
    id: bar

    required property MessageComposerModel composer

    visible: composer.isEditing || composer.isReplying

    Item {
        objectName: "editBar"
        visible: bar.composer.isEditing
        width: parent.width
        height: 34
        MaterialIcon {
            id: pencil
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "edit"
            size: 16
            color: Theme.accent
        }
        Text {
            anchors.left: pencil.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Редактирование сообщения"
            color: Theme.accent
            font.pixelSize: 13
        }
        ComposerIconButton {
            objectName: "cancelEdit"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            tip: "Отменить редактирование"
            onClicked: bar.composer.cancelEdit()
        }
    }

    Item {
        objectName: "replyBar"
        visible: bar.composer.isReplying
        width: parent.width
        height: 44
        Rectangle {
            id: accentLine
            x: 12
            width: 3
            height: 32
            radius: 1.5
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.accent
        }
        Column {
            anchors.left: accentLine.right
            anchors.leftMargin: 8
            anchors.right: closeReply.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "replyAuthor"
                width: parent.width
                text: bar.composer.replyAuthor
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.accent
                font.bold: true
                font.pixelSize: 12
            }
            Text {
                objectName: "replyText"
                width: parent.width
                text: bar.composer.replyText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.appColors.mutedText
                font.pixelSize: 12
            }
        }
        ComposerIconButton {
            id: closeReply
            objectName: "cancelReply"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            tip: "Отменить ответ"
            onClicked: bar.composer.cancelReply()
        }
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.scheme.outlineVariant
    }
}
