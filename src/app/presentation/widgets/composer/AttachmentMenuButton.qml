import QtQuick
import Vintorra

// "+" in the composer's bar: a menu of the ways to attach (a photo from the camera, pictures and
// videos, any file). The camera or the dialog opens once the menu has closed; without a camera its
// row says so and cannot be chosen.
ComposerIconButton {
    id: button

    // Asked each time the menu opens (a camera may have been plugged in or out).
    property bool hasCamera: false
    signal aboutToOpen()
    signal takePhoto()
    signal pickPhotos()
    signal pickFiles()

    icon: "add_circle_outline"
    tip: "Прикрепить файл"
    suppressTip: menu.visible
    onClicked: {
        button.aboutToOpen()
        menu.open()
    }

    AppMenu {
        id: menu
        objectName: "attachmentMenu"
        y: -implicitHeight - 4
        property var chosen: null
        onClosed: {
            const action = chosen
            chosen = null
            if (action) AfterFrame.run(button, action)
        }
        AppMenuItem {
            objectName: "attachCameraItem"
            text: button.hasCamera ? "Камера" : "Камера не найдена"
            iconName: button.hasCamera ? "photo_camera" : "no_photography"
            enabled: button.hasCamera
            onTriggered: menu.chosen = () => button.takePhoto()
        }
        AppMenuItem {
            objectName: "attachPhotosItem"
            text: "Галерея"
            iconName: "photo_library"
            onTriggered: menu.chosen = () => button.pickPhotos()
        }
        AppMenuItem {
            objectName: "attachFileItem"
            text: "Файл"
            iconName: "insert_drive_file"
            onTriggered: menu.chosen = () => button.pickFiles()
        }
    }
}
