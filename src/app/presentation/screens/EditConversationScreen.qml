pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Настройки беседы" / "Настройки голосового канала": rename, details, members (remove a member's
// access, open the access screen) and deletion, each offered as the user's permissions allow.
Page {
    id: page

    property int pageId: 0
    property string conversationId
    readonly property alias controller: controller

    background: Rectangle { color: Theme.components.pageBackground }

    EditConversationController {
        id: controller
        onFinished: if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
    }
    Component.onCompleted: {
        if (controller.start(page.conversationId)) nameField.text = controller.name
    }

    function openAccess() {
        Navigator.push("ManageConversationAccessScreen", {
            conversationId: controller.conversationId, spaceId: controller.spaceId, name: controller.name,
            voice: controller.voice, memberIds: controller.memberIds, editor: controller })
    }

    header: AppBar {
        title: controller.title
        ToolButton {
            id: saveAction
            objectName: "save"
            background: Rectangle { radius: 8; color: saveAction.hovered || saveAction.down ? Theme.hoverOverlay : "transparent" }
            visible: controller.canRename && controller.hasNameChanged(nameField.text)
            enabled: !controller.saving
            onClicked: controller.save(nameField.text)
            BusySpinner { anchors.centerIn: parent; width: 20; height: 20; visible: controller.saving; running: visible }
            contentItem: Text {
                opacity: controller.saving ? 0 : 1
                text: "Сохранить"
                font.pixelSize: 15
                font.bold: true
                verticalAlignment: Text.AlignVCenter
                color: Theme.accent
            }
        }
    }

    Dialog {
        id: confirmDelete
        objectName: "deleteDialog"
        x: (page.width - width) / 2
        y: (page.height - height) / 2
        modal: true
        width: Math.min(420, page.width - 32)
        title: controller.deleteText
        ColumnLayout {
            anchors.fill: parent
            Text { Layout.fillWidth: true; wrapMode: Text.Wrap; textFormat: Text.PlainText; text: controller.deleteQuestion; color: Theme.scheme.onSurface }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { text: "Отмена"; flat: true; onClicked: confirmDelete.close() }
                Button {
                    objectName: "confirmDelete"
                    text: "Удалить"
                    palette.buttonText: Theme.danger
                    onClicked: { confirmDelete.close(); controller.deleteConfirmed() }
                }
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(560, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 10

            Rectangle {
                objectName: "errorBox"
                visible: controller.error.length > 0
                Layout.fillWidth: true
                implicitHeight: errorText.implicitHeight + 20
                radius: 8
                color: Qt.alpha(Theme.danger, 0.10)
                Text { id: errorText; anchors.fill: parent; anchors.margins: 10; wrapMode: Text.Wrap; textFormat: Text.PlainText; text: controller.error; color: Theme.danger }
            }

            Text { text: "Название"; font.pixelSize: 13; font.bold: true; color: Theme.appColors.mutedText }
            TextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                placeholderText: "Название беседы"
                readOnly: !controller.canRename
            }

            Text { Layout.topMargin: 8; text: "Детали"; font.pixelSize: 13; font.bold: true; color: Theme.appColors.mutedText }
            Repeater {
                model: [["Тип", controller.typeText], ["Видимость", controller.visibilityText], ["Создана", controller.createdText]]
                delegate: RowLayout {
                    id: detail
                    required property var modelData
                    Layout.fillWidth: true
                    Text { Layout.preferredWidth: 120; text: detail.modelData[0]; color: Theme.appColors.mutedText; font.pixelSize: 14 }
                    Text { Layout.fillWidth: true; textFormat: Text.PlainText; text: detail.modelData[1]; color: Theme.scheme.onSurface; font.pixelSize: 14 }
                }
            }

            RowLayout {
                Layout.topMargin: 8
                Layout.fillWidth: true
                Text { Layout.fillWidth: true; text: "Участники"; font.pixelSize: 13; font.bold: true; color: Theme.appColors.mutedText }
                IconButton {
                    objectName: "addMember"
                    visible: controller.canManageAccess
                    tip: "Добавить участника"
                    iconName: "person_add"
                    onClicked: page.openAccess()
                }
                IconButton {
                    objectName: "addTag"
                    visible: controller.canManageAccess
                    tip: "Добавить доступ по тегу"
                    iconName: "label"
                    onClicked: page.openAccess()
                }
            }
            BusySpinner { Layout.alignment: Qt.AlignHCenter; visible: controller.loadingMembers; running: visible }
            Repeater {
                model: controller.loadingMembers ? [] : controller.members
                delegate: RowLayout {
                    id: memberRow
                    required property var modelData
                    objectName: "member_" + memberRow.modelData.userId
                    Layout.fillWidth: true
                    spacing: 10
                    UserAvatar { size: 28; url: memberRow.modelData.avatarUrl; name: memberRow.modelData.displayName; seedId: memberRow.modelData.displayName }
                    Text { Layout.fillWidth: true; elide: Text.ElideRight; textFormat: Text.PlainText; text: memberRow.modelData.displayName; color: Theme.scheme.onSurface; font.pixelSize: 14 }
                    IconButton {
                        objectName: "removeAccess"
                        visible: controller.canManageAccess
                        tip: "Убрать доступ"
                        iconName: "close"
                        iconSize: 18
                        iconColor: Theme.appColors.mutedText
                        onClicked: controller.removeUserGrant(memberRow.modelData.userId)
                    }
                }
            }

            Rectangle { visible: controller.canDelete; Layout.topMargin: 16; Layout.fillWidth: true; height: 1; color: Theme.scheme.outlineVariant }
            // Outlined in the error colour, with the delete icon (a spinner while deleting).
            Button {
                id: deleteButton
                objectName: "delete"
                visible: controller.canDelete
                Layout.fillWidth: true
                enabled: !controller.deleting
                text: controller.deleteText
                onClicked: confirmDelete.open()
                contentItem: Item {
                    implicitHeight: 24
                    implicitWidth: children[0].implicitWidth
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Item {
                            width: 18
                            height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            MaterialIcon { objectName: "deleteIcon"; visible: !controller.deleting; name: "delete"; size: 18; color: Theme.danger }
                            BusySpinner { anchors.fill: parent; visible: controller.deleting; running: visible }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: deleteButton.text
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: Theme.danger
                        }
                    }
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 8
                    color: deleteButton.hovered ? Qt.alpha(Theme.danger, 0.08) : "transparent"
                    border.width: 1
                    border.color: Theme.danger
                }
            }
        }
    }
}
