import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "+" in the composer's bar: a menu of the ways to attach (pictures and videos, any file), drawn
// in the theme like the window's other menus. The dialog opens once the menu has closed.
ComposerIconButton {
    id: button

    signal pickPhotos()
    signal pickFiles()

    icon: "add_circle_outline"
    tip: "Прикрепить файл"
    suppressTip: menu.visible
    onClicked: menu.open()

    component Entry: MenuItem {
        id: entry
        property string iconName
        height: 36
        leftPadding: 12
        rightPadding: 12
        contentItem: RowLayout {
            spacing: 12
            MaterialIcon {
                objectName: "attachMenuIcon"
                name: entry.iconName
                color: Theme.components.icon
            }
            Text {
                text: entry.text
                color: Theme.scheme.onSurface
                font.pixelSize: 14
                Layout.fillWidth: true
            }
        }
        background: Rectangle { color: entry.highlighted ? Theme.hoverOverlay : "transparent" }
    }

    Menu {
        id: menu
        objectName: "attachmentMenu"
        y: -implicitHeight - 4
        width: 200
        topPadding: 4
        bottomPadding: 4
        background: Rectangle {
            objectName: "attachmentMenuBackground"
            radius: 8
            color: Theme.scheme.surface
            border.color: Theme.scheme.outlineVariant
        }
        property var chosen: null
        onClosed: {
            const action = chosen
            chosen = null
            if (action) AfterFrame.run(button, action)
        }
        Entry {
            objectName: "attachPhotosItem"
            text: "Галерея"
            iconName: "photo_library"
            onTriggered: menu.chosen = () => button.pickPhotos()
        }
        Entry {
            objectName: "attachFileItem"
            text: "Файл"
            iconName: "insert_drive_file"
            onTriggered: menu.chosen = () => button.pickFiles()
        }
    }
}
