pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A member's tags and what they grant, as a sheet from the bottom of the window.
Popup {
    id: sheet

    property string userId
    property string displayName
    property string username
    property string avatarUrl

    modal: true
    focus: true
    parent: Overlay.overlay
    width: parent ? Math.min(parent.width, 640) : 400
    height: parent ? parent.height * 0.6 : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 16
    background: Rectangle { color: Theme.scheme.surface; radius: 12 }

    MemberPermissionsModel { id: grants; userId: sheet.userId }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 36; height: 4; radius: 2; color: Theme.scheme.outline }
        RowLayout {
            spacing: 12
            UserAvatar { url: sheet.avatarUrl; name: sheet.displayName; seedId: sheet.userId; size: 40 }
            ColumnLayout {
                spacing: 0
                AppText { text: sheet.displayName; textStyle: Theme.labelLarge }
                AppText { text: "@" + sheet.username; textStyle: Theme.bodySmall }
            }
        }
        AppText { visible: grants.tags.length > 0; text: "ТЕГИ"; textStyle: Theme.bodySmall }
        Flow {
            Layout.fillWidth: true
            spacing: 4
            visible: grants.tags.length > 0
            Repeater {
                model: grants.tags
                delegate: SpaceTagChip {
                    required property var modelData
                    name: modelData.name
                    tagColor: modelData.color
                    icon: modelData.icon
                    compact: true
                }
            }
        }
        AppText { objectName: "noTags"; visible: grants.tags.length === 0; text: "Нет назначенных тегов" }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.scheme.outline; opacity: 0.4 }
        AppText { objectName: "noGrants"; visible: !grants.hasGrants; text: "Нет прав через теги" }
        PermissionToggleList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: grants.hasGrants
            readOnly: true
            model: grants.permissionsModel
        }
        Item { Layout.fillHeight: true; visible: !grants.hasGrants }
    }
}
