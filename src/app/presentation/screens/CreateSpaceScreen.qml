import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vintorra

// The page that creates a space: a required name, an optional description and an optional
// picture. Opened from the space selector (popOnSuccess: it closes itself afterwards) or in place
// of the main screen's content when the user has no space (it asks for a new main screen).
Page {
    id: page

    property bool popOnSuccess: true
    // Bound by the page's host to the signed-in user whose e-mail is not verified yet.
    property bool emailVerificationNeeded: false
    property bool dark: true
    readonly property alias controller: controller
    readonly property alias nameText: nameField.text
    readonly property alias descriptionText: descriptionField.text

    signal closeRequested()
    signal mainScreenRequested()
    signal verificationRequested()

    title: "Создать пространство"

    CreateSpaceController {
        id: controller
        onFinished: page.popOnSuccess ? page.closeRequested() : page.mainScreenRequested()
        onSnackbar: text => snackbar.show(text)
    }

    FileDialog {
        id: imagePicker
        title: "Выберите изображение"
        nameFilters: ["Изображения (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"]
        onAccepted: controller.pickImage(selectedFile)
    }

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: page.title
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ItemDelegate {
            Layout.fillWidth: true
            visible: page.emailVerificationNeeded
            onClicked: page.verificationRequested()
            background: Rectangle { color: "#FAA61A" }
            contentItem: RowLayout {
                spacing: 10
                SpacesIcon { glyph: 0xe002; color: "white" }
                Label {
                    Layout.fillWidth: true
                    text: "Подтвердите email для полного доступа. Ваши возможности ограничены."
                    color: "white"
                    wrapMode: Text.WordWrap
                }
                SpacesIcon { glyph: 0xe5cc; color: "white" }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: Math.min(parent.width - 48, 440)
                x: (parent.width - width) / 2
                spacing: 14

                Item { implicitHeight: 12 }

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Новое пространство"
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Настройте рабочее пространство"
                    opacity: 0.7
                }

                // Cropping: the picked picture in a circle, to be confirmed or dropped.
                ColumnLayout {
                    Layout.alignment: Qt.AlignHCenter
                    visible: controller.cropping
                    spacing: 8
                    Item {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 200
                        implicitHeight: 200
                        Image {
                            id: pickedPicture
                            anchors.fill: parent
                            visible: false
                            source: controller.pickedSource
                            fillMode: Image.PreserveAspectCrop
                        }
                        Rectangle { id: cropMask; anchors.fill: parent; radius: width / 2; visible: false }
                        OpacityMask { anchors.fill: parent; source: pickedPicture; maskSource: cropMask }
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        Button { text: "Отмена"; onClicked: controller.cancelCrop() }
                        Button { text: "Подтвердить"; highlighted: true; onClicked: controller.confirmCrop() }
                    }
                }

                CreateAvatarPreview {
                    Layout.alignment: Qt.AlignHCenter
                    visible: !controller.cropping
                    avatarSource: controller.avatarSource
                    name: nameField.text
                    busy: controller.creating
                    dark: page.dark
                    onPickRequested: imagePicker.open()
                    onClearRequested: controller.clearAvatar()
                }

                Label {
                    text: "Название пространства"
                    font.weight: Font.Bold
                }
                TextField {
                    id: nameField
                    Layout.fillWidth: true
                    placeholderText: "Введите название пространства"
                    enabled: !controller.creating
                    onAccepted: descriptionField.forceActiveFocus()
                }
                Label {
                    readonly property string message: controller.submitted ? controller.validateName(nameField.text) : ""
                    visible: message !== ""
                    text: message
                    color: "#ED4245"
                    font.pixelSize: 12
                }

                TextArea {
                    id: descriptionField
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(implicitHeight, font.pixelSize * 1.4 * 4 + topPadding + bottomPadding)
                    placeholderText: "Описание пространства (необязательно)"
                    wrapMode: TextEdit.Wrap
                    enabled: !controller.creating
                }
                Label {
                    readonly property string message: controller.submitted ? controller.validateDescription(descriptionField.text) : ""
                    visible: message !== ""
                    text: message
                    color: "#ED4245"
                    font.pixelSize: 12
                }

                Rectangle {
                    Layout.fillWidth: true
                    visible: controller.error !== ""
                    implicitHeight: errorRow.implicitHeight + 32
                    radius: 8
                    color: Qt.rgba(0xED / 255, 0x42 / 255, 0x45 / 255, 0.1)
                    border.color: "#ED4245"
                    border.width: 1
                    RowLayout {
                        id: errorRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 16
                        SpacesIcon { glyph: 0xe001; color: "#ED4245" }
                        Label {
                            Layout.fillWidth: true
                            text: controller.error
                            color: "#ED4245"
                            wrapMode: Text.WordWrap
                        }
                    }
                }

                Button {
                    id: createButton
                    Layout.fillWidth: true
                    implicitHeight: 50
                    enabled: !controller.busy
                    text: controller.busy ? "" : "Создать пространство"
                    onClicked: controller.submit(nameField.text, descriptionField.text)
                    background: Rectangle {
                        radius: 8
                        color: "#1A7F87"
                        opacity: createButton.enabled ? 1 : 0.7
                    }
                    contentItem: Item {
                        Label {
                            anchors.centerIn: parent
                            visible: !controller.busy
                            text: "Создать пространство"
                            color: "white"
                            font.weight: Font.DemiBold
                        }
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: controller.busy
                            running: visible
                            implicitWidth: 24
                            implicitHeight: 24
                        }
                    }
                }

                Item { implicitHeight: 24 }
            }
        }
    }

    // A short notice at the bottom of the page.
    Rectangle {
        id: snackbar
        property alias text: snackText.text
        function show(message) {
            text = message
            visible = true
            hideTimer.restart()
        }
        visible: false
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, snackText.implicitWidth + 32)
        height: snackText.implicitHeight + 24
        radius: 6
        color: "#323232"
        Label {
            id: snackText
            anchors.centerIn: parent
            width: parent.width - 32
            color: "white"
            wrapMode: Text.WordWrap
        }
        Timer {
            id: hideTimer
            interval: 4000
            onTriggered: snackbar.visible = false
        }
    }
}
