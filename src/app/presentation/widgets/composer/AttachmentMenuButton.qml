import QtQuick
import QtQuick.Controls.Basic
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

    Menu {
        id: menu
        objectName: "attachmentMenu"
        y: -implicitHeight - 4
        property var chosen: null
        onClosed: {
            const action = chosen
            chosen = null
            if (action) Qt.callLater(action)
        }
        MenuItem {
            text: "Галерея"
            icon.name: "photo_library"
            onTriggered: menu.chosen = button.pickPhotos
        }
        MenuItem {
            objectName: "attachFileItem"
            text: "Файл"
            onTriggered: menu.chosen = button.pickFiles
        }
    }
}
