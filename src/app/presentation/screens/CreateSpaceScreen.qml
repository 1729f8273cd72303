import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Vintorra

// The page that creates a space: a required name, an optional description and an optional
// picture. Pushed by the space selector (popOnSuccess: it closes itself afterwards) or shown by the
// main screen when the user has no space (it then replaces itself with a new main screen).
Page {
    id: page

    property int pageId: 0
    property bool popOnSuccess: true
    readonly property alias controller: controller

    title: "Создать пространство"
    background: Rectangle { color: Theme.components.pageBackground }

    CreateSpaceController {
        id: controller
        onSnackbar: text => SnackBar.show(text, 4000)
        onFinished: {
            if (page.popOnSuccess) {
                if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
            } else if (page.pageId !== 0) {
                Navigator.replaceShown(page.pageId, "/main")
            }
        }
        onChanged: {
            if (!submitted) return
            nameField.errorText = controller.validateName(nameField.text)
            descriptionError.text = controller.validateDescription(descriptionField.text)
        }
    }

    FileDialog {
        id: imagePicker
        title: "Выберите изображение"
        currentFolder: PickerFolders.pictures()
        nameFilters: ["Изображения (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"]
        onAccepted: controller.pickImage(selectedFile)
    }

    header: AppBar {
        title: page.title
        showBack: page.popOnSuccess
        backEnabled: !controller.creating
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        VerificationBanner { Layout.fillWidth: true }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: Math.min(scroll.availableWidth - 48, 440)
                x: (scroll.availableWidth - width) / 2
                spacing: 16

                Item { implicitHeight: 8 }

                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Новое пространство"
                    textStyle: Theme.displayLarge
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Настройте рабочее пространство"
                    textStyle: Theme.bodyMedium
                    fallbackColor: Theme.scheme.onSurfaceVariant
                }

                // Cropping: the picked picture framed by the user (pan, zoom), then confirmed or
                // dropped. The widget is made for each picture and handed it once loaded.
                Loader {
                    id: cropArea
                    objectName: "cropArea"
                    Layout.alignment: Qt.AlignHCenter
                    active: controller.cropping
                    visible: active
                    sourceComponent: AvatarCropWidget { width: 320; cropSize: 200; outputSize: 512 }
                    onLoaded: {
                        const crop = item as AvatarCropWidget
                        crop.cropped.connect(png => controller.confirmCrop(png))
                        crop.cancelled.connect(() => controller.cancelCrop())
                        crop.load(controller.pickedBytes)
                    }
                }

                CreateAvatarPreview {
                    objectName: "avatarPreview"
                    Layout.alignment: Qt.AlignHCenter
                    visible: !controller.cropping
                    avatarSource: controller.avatarSource
                    name: nameField.text
                    busy: controller.creating
                    onPickRequested: imagePicker.open()
                    onClearRequested: controller.clearAvatar()
                }

                AuthTextField {
                    id: nameField
                    objectName: "nameField"
                    Layout.fillWidth: true
                    label: "Название пространства"
                    hint: "Введите название пространства"
                    enabled: !controller.creating
                    onSubmitted: descriptionField.forceActiveFocus()
                }
                Connections {
                    target: nameField.field
                    function onTextChanged() {
                        if (controller.submitted) nameField.errorText = controller.validateName(nameField.text)
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    TextArea {
                        id: descriptionField
                        objectName: "descriptionField"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(implicitHeight, 4 * 20 + topPadding + bottomPadding)
                        placeholderText: "Описание пространства (необязательно)"
                        placeholderTextColor: Theme.components.inputHint
                        color: Theme.scheme.onSurface
                        font.pixelSize: 14
                        wrapMode: TextEdit.Wrap
                        enabled: !controller.creating
                        padding: 12
                        leftPadding: 16
                        onTextChanged: if (controller.submitted) descriptionError.text = controller.validateDescription(text)
                        // Tab moves on like in every other field instead of typing a tab character.
                        Keys.onTabPressed: event => {
                            descriptionField.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                            event.accepted = true
                        }
                        Keys.onBacktabPressed: event => {
                            descriptionField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                            event.accepted = true
                        }
                        background: Rectangle {
                            radius: 8
                            color: Theme.scheme.surface
                            border.width: descriptionError.text !== "" || descriptionField.activeFocus ? 2 : 1
                            border.color: descriptionError.text !== "" ? Theme.danger
                                          : descriptionField.activeFocus ? Theme.accent : Theme.components.inputBorder
                        }
                    }
                    AppText {
                        id: descriptionError
                        objectName: "descriptionError"
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: ""
                        textStyle: Theme.bodySmall
                        fallbackColor: Theme.danger
                        color: Theme.danger
                        leftPadding: 16
                        wrapMode: Text.Wrap
                    }
                }

                ErrorMessageBanner {
                    objectName: "errorBanner"
                    Layout.fillWidth: true
                    visible: controller.error !== ""
                    message: controller.error
                }

                AuthButton {
                    objectName: "createButton"
                    Layout.fillWidth: true
                    text: "Создать пространство"
                    isLoading: controller.busy
                    onClicked: controller.submit(nameField.text, descriptionField.text)
                }

                Item { implicitHeight: 24 }
            }
        }

        // Standing in for the main screen, the page is all a user without spaces sees: the user's
        // strip keeps the way to the profile, the settings and signing out.
        Loader {
            objectName: "firstSpaceProfileStrip"
            Layout.fillWidth: true
            active: !page.popOnSuccess
            visible: active
            sourceComponent: Component { ProfileMenu {} }
        }
    }
}
