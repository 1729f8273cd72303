import QtQuick
import Vintorra

// "+" in the composer's bar: a menu of the ways to attach (pictures and videos, any file). The
// dialog opens once the menu has closed.
ComposerIconButton {
    id: button

    signal pickPhotos()
    signal pickFiles()

    icon: "add_circle_outline"
    tip: "Прикрепить файл"
    suppressTip: menu.visible
    onClicked: menu.open()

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
