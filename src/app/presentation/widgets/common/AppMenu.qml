import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A menu drawn in the theme (its surface, a thin outline, rounded corners) instead of the
// platform's plain white one; its entries are `AppMenuItem`s. The background is named after the
// menu ("<name>Background") so a view can be checked for it.
Menu {
    id: menu
    width: 200
    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        objectName: menu.objectName !== "" ? menu.objectName + "Background" : ""
        radius: 8
        color: Theme.scheme.surface
        border.color: Theme.scheme.outlineVariant
    }
}
