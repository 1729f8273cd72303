import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Vintorra

// "Редактирование профиля": names, time zone and avatar of the signed-in user; nickname and e-mail
// read-only; the entry into account deletion.
Page {
    id: page
    property int pageId: 0
    property bool formFilled: false
    property var pickedBytes: null
    readonly property bool hasPendingAvatar: String(profile.pendingAvatarPreview).length > 0

    background: Rectangle { color: Theme.components.pageBackground }

    EditProfileModel {
        id: profile
        onLoadFinished: if (Navigator.isShown(page.pageId)) page.fillForm()
        onSaveFinished: saved => { if (saved && Navigator.isShown(page.pageId)) SnackBar.show("Профиль обновлён", 2000) }
        onPickFailed: message => SnackBar.show(message, 4000)
    }

    function fillForm() {
        if (!profile.hasProfile) return
        firstName.text = profile.firstName
        lastName.text = profile.lastName
        timezone.text = profile.timezone
        formFilled = true
    }
    Component.onCompleted: AfterFrame.run(page, () => { page.fillForm(); profile.load() })

    readonly property string firstNameError: firstName.text.length > 100 ? "Имя не может быть длиннее 100 символов" : ""
    readonly property string lastNameError: lastName.text.length > 100 ? "Фамилия не может быть длиннее 100 символов" : ""

    FileDialog {
        id: picker
        title: "Выберите изображение"
        currentFolder: PickerFolders.pictures()
        nameFilters: ["Изображения (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"]
        onAccepted: {
            const bytes = profile.readPickedImage(selectedFile)
            if (bytes.byteLength > 0 && Navigator.isShown(page.pageId)) page.pickedBytes = bytes
        }
    }

    header: AppBar { title: "Редактирование профиля" }

    BusySpinner { anchors.centerIn: parent; visible: profile.isLoading; running: visible }

    Flickable {
        anchors.fill: parent
        visible: !profile.isLoading
        contentHeight: form.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: form
            width: Math.min(520, page.width - 32)
            x: (page.width - width) / 2
            y: 24
            spacing: 14

            // The loaded parts reach nothing outside themselves (Qt 6.4's loaders cannot create
            // components bound to this file, and the lint refuses unbound ones that reach out): the
            // page hands them what they need as they load.
            Loader {
                Layout.alignment: Qt.AlignHCenter
                active: page.pickedBytes !== null
                visible: active
                sourceComponent: AvatarCropWidget { width: 320 }
                onLoaded: {
                    const crop = item as AvatarCropWidget
                    crop.cropped.connect(png => { page.pickedBytes = null; profile.startAvatarUpload(png) })
                    crop.cancelled.connect(() => { page.pickedBytes = null })
                    crop.load(page.pickedBytes)
                }
            }

            Item {
                objectName: "avatarSection"
                visible: page.pickedBytes === null
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 96
                implicitHeight: 96
                // The initial's disc only while there is no picture: under one, its colour would
                // fringe the picture's round edge.
                Rectangle {
                    anchors.fill: parent
                    radius: 48
                    color: Theme.deepAccent
                    visible: pendingAvatar.status !== Image.Ready && !storedAvatar.ready
                    Text {
                        anchors.centerIn: parent
                        text: profile.username.length > 0 ? profile.username.charAt(0).toUpperCase() : "?"
                        color: Theme.onMedia
                        font.pixelSize: 20
                        font.bold: true
                    }
                }
                // A picture just cropped: the cropper's PNG is round already, with transparent corners.
                Image {
                    id: pendingAvatar
                    anchors.fill: parent
                    source: page.hasPendingAvatar ? profile.pendingAvatarPreview : ""
                    sourceSize.width: Math.round(96 * Screen.devicePixelRatio)
                    sourceSize.height: Math.round(96 * Screen.devicePixelRatio)
                    fillMode: Image.PreserveAspectCrop
                    visible: status === Image.Ready
                    cache: false
                }
                RoundPicture {
                    id: storedAvatar
                    anchors.fill: parent
                    size: 96
                    address: page.hasPendingAvatar ? "" : profile.avatarUrl
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 48
                    visible: profile.isUploadingAvatar
                    color: Qt.alpha(Theme.mediaBackdrop, 0.5)
                    BusySpinner { anchors.centerIn: parent; running: parent.visible; palette.dark: Theme.onMedia }
                }
                Rectangle {
                    visible: !profile.isUploadingAvatar
                    width: 28; height: 28; radius: 14
                    color: Theme.accent
                    border.color: Theme.onMedia
                    border.width: 2
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    MaterialIcon { anchors.centerIn: parent; name: "edit"; size: 14; color: Theme.onMedia }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !profile.isUploadingAvatar
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: if (profile.canPick() && page.pickedBytes === null) picker.open()
                }
            }

            ReadOnlyField { label: "Никнейм"; value: profile.username; Layout.fillWidth: true }
            ReadOnlyField { label: "Email"; value: profile.email; Layout.fillWidth: true }

            AuthTextField {
                id: firstName
                objectName: "firstNameField"
                label: "Имя"
                hint: "Введите имя"
                errorText: page.firstNameError
                supportingText: text.length + "/100"
                Layout.fillWidth: true
            }
            AuthTextField {
                id: lastName
                objectName: "lastNameField"
                label: "Фамилия"
                hint: "Введите фамилию"
                errorText: page.lastNameError
                supportingText: text.length + "/100"
                Layout.fillWidth: true
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: timezone.implicitHeight
                // The read-only field takes the focus with Tab; Enter, Space or Down opens the list
                // (the field passes those keys on).
                Keys.onPressed: event => {
                    if ([Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space, Qt.Key_Down].includes(event.key)) {
                        zones.openFor(timezone.text)
                        event.accepted = true
                    }
                }
                AuthTextField {
                    id: timezone
                    objectName: "timezoneField"
                    width: parent.width
                    label: "Часовой пояс"
                    hint: "Выберите часовой пояс"
                    field.readOnly: true
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: zones.openFor(timezone.text)
                }
            }

            Rectangle {
                objectName: "profileError"
                visible: profile.error.length > 0
                radius: 8
                color: Qt.alpha(Theme.danger, 0.1)
                border.color: Qt.alpha(Theme.danger, 0.4)
                implicitHeight: errorRow.implicitHeight + 16
                Layout.fillWidth: true
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 8
                    MaterialIcon { name: "error_outline"; color: Theme.danger }
                    Text { text: profile.error; color: Theme.danger; wrapMode: Text.Wrap; Layout.fillWidth: true }
                    MaterialIcon {
                        name: "close"; color: Theme.danger
                        MouseArea { anchors.fill: parent; onClicked: profile.clearError() }
                    }
                }
            }

            AuthButton {
                objectName: "saveProfileButton"
                text: "Сохранить профиль"
                // `canSave` is a call, which a binding cannot watch: reading `isSaving` ties it to the
                // holder's change signal, so the end of an upload or a save re-checks it too.
                hasAction: page.firstNameError === "" && page.lastNameError === "" && !profile.isSaving
                           && profile.canSave(page.formFilled, firstName.text, lastName.text, timezone.text)
                isLoading: profile.isSaving
                Layout.fillWidth: true
                onClicked: profile.save(firstName.text.trim(), lastName.text.trim(), timezone.text)
            }

            Rectangle { height: 1; color: Theme.scheme.outlineVariant; Layout.fillWidth: true; Layout.topMargin: 16 }
            AppText { text: "Опасная зона"; textStyle: Theme.labelLarge; color: Theme.danger }
            AppText {
                text: "Аккаунт можно восстановить в течение 30 дней после удаления."
                textStyle: Theme.bodySmall
                color: Theme.appColors.mutedText
            }
            Button {
                id: deleteAccountButton
                objectName: "deleteAccountButton"
                enabled: !deleteFlow.active
                Layout.fillWidth: true
                contentItem: RowLayout {
                    Item { Layout.fillWidth: true }
                    MaterialIcon { name: "delete"; color: Theme.danger }
                    Text { text: "Удалить аккаунт"; color: Theme.danger; font.pixelSize: 15 }
                    Item { Layout.fillWidth: true }
                }
                background: Rectangle {
                    radius: 8
                    color: "transparent"
                    border.color: Theme.danger
                    implicitHeight: 44
                    FocusRing { shown: deleteAccountButton.visualFocus; radius: 11 }
                }
                onClicked: deleteFlow.active = true
            }
        }
    }

    TimezonePickerSheet {
        id: zones
        parent: Overlay.overlay
        onSelected: zone => timezone.text = zone
        // The keyboard comes back to the field the list was opened from.
        onClosed: timezone.field.forceActiveFocus(Qt.TabFocusReason)
    }

    Loader {
        id: deleteFlow
        active: false
        sourceComponent: DeleteAccountFlow { }
        onLoaded: {
            const chain = item as DeleteAccountFlow
            chain.pageId = Qt.binding(() => page.pageId)
            chain.finished.connect(() => { deleteFlow.active = false })
        }
    }
}
