import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Vintorra

// "Настройки пространства": the owner and administrators edit the name, slug and description (the
// owner also the picture, framed in the crop widget); anybody else sees them read-only. Opened for
// a space by id (the selector's entry, the account deletion's owned spaces).
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property var space: null
    readonly property alias settings: settings
    property bool formFilled: false
    // Field messages show from the first press of "Сохранить" on.
    property bool submitted: false

    background: Rectangle { color: Theme.components.pageBackground }

    EditSpaceProvider {
        id: settings
        spaceId: page.space ? page.space.spaceId : page.spaceId
        onSnackbar: text => SnackBar.show(text, 4000)
        onSaved: {
            SnackBar.show("Пространство обновлено", 2000)
            if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
        }
    }
    Component.onCompleted: {
        nameField.text = settings.space.name
        slugField.text = settings.space.slug
        descriptionField.text = settings.space.description
        page.formFilled = true
        AfterFrame.run(page, () => settings.open())
    }

    // Reads the holder's properties too: a binding that only called `canSave` would not run again when
    // an upload finishes or the removal is marked, and the button would wait for a keystroke.
    readonly property bool canSave: page.formFilled && !settings.saving && !settings.uploadingPicture
                                    && settings.canSave(nameField.text, slugField.text, descriptionField.text)

    FileDialog {
        id: picker
        title: "Выберите изображение"
        currentFolder: PickerFolders.pictures()
        nameFilters: ["Изображения (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"]
        onAccepted: settings.pickImage(selectedFile)
    }

    header: AppBar {
        title: "Настройки пространства"
        IconButton {
            objectName: "openReactionPresets"
            visible: settings.canEdit
            tip: "Пресеты реакций"
            iconName: "add_reaction"
            iconColor: Theme.components.appBarForeground
            onClicked: Navigator.push("ReactionPresetsScreen", { spaceId: settings.spaceId })
        }
        IconButton {
            objectName: "openTags"
            visible: settings.canEdit
            tip: "Теги и права"
            iconName: "label"
            iconColor: Theme.components.appBarForeground
            onClicked: Navigator.push("SpaceMembersScreen", { spaceId: settings.spaceId, showTagsPanel: true })
        }
    }

    BusySpinner { anchors.centerIn: parent; visible: settings.loadingRole; running: visible }

    Flickable {
        anchors.fill: parent
        visible: !settings.loadingRole
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(520, page.width - 32)
            x: (page.width - width) / 2
            y: 24
            spacing: 14

            RowLayout {
                objectName: "roleError"
                visible: settings.roleError.length > 0
                Layout.fillWidth: true
                ErrorMessageBanner { Layout.fillWidth: true; message: settings.roleError }
                Button { objectName: "retryRole"; text: "Повторить"; onClicked: settings.retryRole() }
            }

            Loader {
                id: cropArea
                objectName: "cropArea"
                Layout.alignment: Qt.AlignHCenter
                active: settings.cropping
                visible: active
                sourceComponent: AvatarCropWidget { width: 320; cropSize: 200; outputSize: 512 }
                onLoaded: {
                    const crop = item as AvatarCropWidget
                    crop.cropped.connect(png => settings.confirmCrop(png))
                    crop.cancelled.connect(() => settings.cancelCrop())
                    crop.load(settings.pickedBytes)
                }
            }

            Item {
                objectName: "pictureArea"
                visible: !settings.cropping
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 96
                implicitHeight: 96
                SpaceAvatar {
                    anchors.fill: parent
                    visible: !settings.hasPendingPicture
                    size: 96
                    spaceId: settings.space.spaceId
                    name: settings.space.name
                    avatarUrl: settings.removalPending ? "" : settings.space.avatarUrl
                    avatarLarge: settings.removalPending ? "" : settings.space.avatarLarge
                    avatarMedium: settings.removalPending ? "" : settings.space.avatarMedium
                    avatarSmall: settings.removalPending ? "" : settings.space.avatarSmall
                }
                Image {
                    anchors.fill: parent
                    visible: settings.hasPendingPicture
                    source: settings.pendingPictureSource
                    fillMode: Image.PreserveAspectCrop
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 48
                    visible: settings.uploadingPicture
                    color: Qt.alpha(Theme.mediaBackdrop, 0.5)
                    BusySpinner { anchors.centerIn: parent; running: parent.visible }
                }
                Rectangle {
                    objectName: "pickPicture"
                    visible: settings.canEdit && settings.offersPick
                    width: 28
                    height: 28
                    radius: 14
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    color: Theme.accent
                    MaterialIcon { anchors.centerIn: parent; name: "edit"; size: 16; color: Theme.onMedia }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: settings.canEdit && settings.offersPick
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: picker.open()
                }
            }
            Button {
                objectName: "removePicture"
                Layout.alignment: Qt.AlignHCenter
                visible: settings.canEdit && settings.offersRemoval
                flat: true
                contentItem: Text { text: "Удалить аватар"; color: Theme.danger; horizontalAlignment: Text.AlignHCenter }
                onClicked: removeDialog.open()
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                visible: settings.canEdit && settings.removalPending
                text: "Аватар будет удалён после сохранения"
                textStyle: Theme.bodySmall
            }

            // Read-only view.
            ColumnLayout {
                objectName: "readOnlyView"
                visible: !settings.canEdit
                Layout.fillWidth: true
                spacing: 6
                AppText { text: "Название пространства"; textStyle: Theme.labelLarge }
                AppText { objectName: "readOnlyName"; text: settings.space.name; Layout.fillWidth: true; wrapMode: Text.WordWrap }
                AppText { text: "Описание"; textStyle: Theme.labelLarge }
                AppText {
                    text: settings.space.description.length > 0 ? settings.space.description : "Нет описания"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                }
            }

            // Editable form.
            ColumnLayout {
                objectName: "editableForm"
                visible: settings.canEdit
                Layout.fillWidth: true
                spacing: 12
                AuthTextField {
                    id: nameField
                    objectName: "spaceName"
                    Layout.fillWidth: true
                    label: "Название пространства"
                    hint: "Введите название пространства"
                    enabled: !settings.saving
                    errorText: page.submitted ? settings.validateName(text) : ""
                }
                AuthTextField {
                    id: slugField
                    objectName: "spaceSlug"
                    Layout.fillWidth: true
                    label: "Slug"
                    hint: "my_space (lowercase letters, numbers, underscores)"
                    prefixIcon: "link"
                    enabled: !settings.saving
                    errorText: page.submitted ? settings.validateSlug(text) : ""
                    supportingText: "Используется в URL. Допустимы только строчные буквы, цифры и подчёркивания."
                }
                TextArea {
                    id: descriptionField
                    objectName: "spaceDescription"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 100
                    placeholderText: "Описание пространства (необязательно)"
                    wrapMode: TextEdit.Wrap
                    enabled: !settings.saving
                    background: Rectangle {
                        radius: 8
                        color: "transparent"
                        border.color: descriptionField.activeFocus ? Theme.accent : Theme.scheme.outline
                    }
                }
                Text {
                    visible: text.length > 0
                    text: page.submitted ? settings.validateDescription(descriptionField.text) : ""
                    color: Theme.danger
                }
                ErrorMessageBanner {
                    objectName: "saveError"
                    Layout.fillWidth: true
                    visible: settings.error.length > 0
                    message: settings.error
                }
                AuthButton {
                    objectName: "saveSpace"
                    Layout.fillWidth: true
                    text: "Сохранить"
                    hasAction: page.canSave
                    isLoading: settings.saving
                    onClicked: {
                        page.submitted = true
                        settings.submit(nameField.text, slugField.text, descriptionField.text)
                    }
                }
            }
        }
    }

    Dialog {
        id: removeDialog
        anchors.centerIn: parent
        modal: true
        title: "Удалить аватар?"
        ColumnLayout {
            anchors.fill: parent
            AppText { text: "Аватар пространства будет удалён после нажатия «Сохранить»." }
        }
        footer: AppDialogButtonBox {
            Button { objectName: "removeAvatarCancel"; text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button {
                id: confirmRemove
                objectName: "removeAvatarConfirm"
                text: "Удалить"
                contentItem: Text {
                    text: confirmRemove.text
                    color: Theme.danger
                    font: confirmRemove.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                DialogButtonBox.buttonRole: Dialog.AcceptRole
            }
        }
        onAccepted: settings.markAvatarForRemoval()
    }
}
