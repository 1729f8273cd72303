pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Новый тег" or the tag's own page: display (name, preview, colour, icon, mention switch), the
// codes it grants and, for an existing tag, its carriers; a bar offers to save or reset while
// anything differs from what the page opened with.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string tagId
    property string assignToUserId
    readonly property alias editor: editor

    background: Rectangle { color: Theme.components.pageBackground }

    TagEditorModel {
        id: editor
        assignToUserId: page.assignToUserId
        onSaved: page.close()
        onDeleted: page.close()
        onDeleteFailed: text => SnackBar.show(text, 4000)
    }
    Component.onCompleted: editor.open(page.tagId)

    function close() {
        if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
    }

    header: ColumnLayout {
        spacing: 0
        AppBar {
            Layout.fillWidth: true
            title: editor.title
            popOnBack: false
            onBackClicked: editor.hasUnsavedChanges ? leaveDialog.open() : page.close()
            IconButton {
                objectName: "deleteTag"
                visible: editor.canDelete
                tip: "Удалить тег"
                iconName: "delete"
                iconColor: Theme.danger
                onClicked: deleteDialog.open()
            }
        }
        AppTabBar {
            id: tabs
            objectName: "tagTabs"
            Layout.fillWidth: true
            // The carriers' tab exists only for an existing tag; whatever tabs there are share the bar equally.
            Repeater {
                model: editor.isEdit ? ["Отображение", "Права", "Участники"] : ["Отображение", "Права"]
                AppTabButton {
                    required property string modelData
                    required property int index
                    objectName: ["displayTab", "permissionsTab", "membersTab"][index]
                    text: modelData
                }
            }
        }
    }

    StackLayout {
        anchors.fill: parent
        anchors.bottomMargin: unsavedBar.visible ? unsavedBar.height : 0
        currentIndex: tabs.currentIndex

        Flickable {
            contentHeight: display.implicitHeight + 32
            clip: true
            ColumnLayout {
                id: display
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                AuthTextField {
                    id: nameField
                    objectName: "tagName"
                    Layout.fillWidth: true
                    label: "Название тега"
                    text: editor.name
                    onTextChanged: editor.setName(text)
                }
                AppText { visible: editor.trimmedName.length > 0; text: "Предпросмотр"; textStyle: Theme.labelLarge }
                SpaceTagChip {
                    objectName: "tagPreview"
                    visible: editor.trimmedName.length > 0
                    name: editor.trimmedName
                    tagColor: editor.color
                    icon: editor.icon
                }
                AppText { text: "Цвет"; textStyle: Theme.labelLarge }
                TagColorPalette {
                    Layout.fillWidth: true
                    entries: editor.paletteEntries
                    chosen: editor.color
                    onPicked: color => editor.chooseColor(color)
                }
                AppText { text: "Иконка"; textStyle: Theme.labelLarge }
                TagIconSelector {
                    Layout.fillWidth: true
                    chosen: editor.icon
                    tagColor: editor.color
                    onPicked: key => editor.chooseIcon(key)
                }
                AppSwitch {
                    objectName: "mentionSwitch"
                    text: "Можно упоминать тег"
                    checked: editor.isMentionable
                    onToggled: editor.isMentionable = checked
                }
                Text {
                    objectName: "tagError"
                    visible: editor.error.length > 0
                    text: editor.error
                    color: Theme.danger
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
        }

        Item {
            AppText { anchors.centerIn: parent; visible: !editor.catalogLoaded; text: "Каталог прав не загружен" }
            PermissionToggleList {
                anchors.fill: parent
                anchors.margins: 16
                visible: editor.catalogLoaded
                model: editor.permissionsModel
                onToggled: (code, on) => editor.setPermission(code, on)
            }
        }

        Item {
            AppText { anchors.centerIn: parent; visible: editor.memberCount === 0; text: "Нет участников" }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                visible: editor.memberCount > 0
                AppText { text: editor.assignedText; textStyle: Theme.bodySmall }
                ListView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: editor.membersModel
                    delegate: RowLayout {
                        id: memberRow
                        required property string userId
                        required property string displayName
                        required property string username
                        required property string avatarUrl
                        required property bool checked
                        width: ListView.view.width
                        height: 48
                        spacing: 10
                        AppCheckBox {
                            objectName: "carrier_" + memberRow.userId
                            checked: memberRow.checked
                            enabled: !editor.saving
                            onToggled: editor.setMember(memberRow.userId, checked)
                        }
                        UserAvatar {
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            url: memberRow.avatarUrl
                            name: memberRow.displayName
                            seedId: memberRow.userId
                            size: 32
                        }
                        // Takes the rest of the row, so the box, the picture and the names stay together
                        // at its start instead of being spread across the page.
                        ColumnLayout {
                            objectName: "carrierNames_" + memberRow.userId
                            Layout.fillWidth: true
                            spacing: 0
                            AppText { Layout.fillWidth: true; text: memberRow.displayName; elide: Text.ElideRight }
                            AppText {
                                Layout.fillWidth: true
                                text: memberRow.username
                                textStyle: Theme.bodySmall
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: unsavedBar
        objectName: "unsavedBar"
        visible: editor.hasUnsavedChanges
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 56
        color: Theme.scheme.surfaceContainerHigh
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8
            MaterialIcon { name: "warning"; color: Theme.warning }
            AppText { text: "Есть несохранённые изменения"; Layout.fillWidth: true }
            Button {
                objectName: "resetTag"
                text: "Сбросить"
                enabled: !editor.saving
                onClicked: editor.resetChanges()
            }
            Button {
                objectName: "saveTag"
                text: editor.saving ? "" : "Сохранить"
                enabled: !editor.saving
                onClicked: editor.save()
                BusySpinner { anchors.centerIn: parent; width: 20; height: 20; visible: editor.saving; running: visible }
            }
        }
    }

    Dialog {
        id: leaveDialog
        anchors.centerIn: parent
        modal: true
        title: "Несохранённые изменения"
        ColumnLayout {
            anchors.fill: parent
            AppText { text: "Отменить изменения и выйти?" }
        }
        footer: AppDialogButtonBox {
            Button { text: "Остаться"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { text: "Выйти"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: page.close()
    }

    Dialog {
        id: deleteDialog
        anchors.centerIn: parent
        modal: true
        title: "Удалить тег?"
        width: Math.min(420, page.width - 32)
        ColumnLayout {
            anchors.fill: parent
            AppText { text: editor.deleteQuestion; wrapMode: Text.WordWrap; Layout.fillWidth: true }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button {
                text: "Удалить"
                DialogButtonBox.buttonRole: Dialog.AcceptRole
                contentItem: Text { text: "Удалить"; color: Theme.danger; horizontalAlignment: Text.AlignHCenter }
            }
        }
        onAccepted: editor.deleteTag()
    }
}
