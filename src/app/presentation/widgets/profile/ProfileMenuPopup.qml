pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The menu of the profile strip: the user's own screens, the update check, the support chat and the
// sign-out, as the strip's model lists them.
AppMenu {
    id: menu
    objectName: "profileMenuPopup"
    width: 240

    property ProfileMenuViewModel viewModel

    Instantiator {
        model: menu.viewModel ? menu.viewModel.entries : []
        delegate: MenuItem {
            id: entry
            required property var modelData
            objectName: modelData.divider ? "" : "profileMenuItem_" + modelData.value
            enabled: !modelData.divider
            height: modelData.divider ? 9 : implicitHeight
            contentItem: Item {
                implicitHeight: entry.modelData.divider ? 9 : 36
                Rectangle {
                    visible: !!entry.modelData.divider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Theme.scheme.outlineVariant
                }
                RowLayout {
                    visible: !entry.modelData.divider
                    anchors.fill: parent
                    spacing: 12
                    MaterialIcon {
                        name: entry.modelData.icon || ""
                        color: entry.modelData.danger ? Theme.danger : Theme.components.icon
                    }
                    Text {
                        text: entry.modelData.text || ""
                        color: entry.modelData.danger ? Theme.danger : Theme.scheme.onSurface
                        font.pixelSize: 14
                        Layout.fillWidth: true
                    }
                }
            }
            background: Rectangle { color: entry.highlighted && !entry.modelData.divider ? Theme.hoverOverlay : "transparent" }
            onTriggered: menu.viewModel.select(modelData.value)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
