pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The tags of the space, by name, with their carriers and granted codes; a user who may manage tags
// adds a tag or opens one in the tag editor.
Rectangle {
    id: panel

    property string spaceId
    signal closeRequested()

    color: Theme.components.pageBackground

    TagListViewModel { id: tags }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 8
            MaterialIcon { name: "label"; color: Theme.accent }
            AppText { text: "Управление тегами"; textStyle: Theme.labelLarge; Layout.fillWidth: true }
            IconButton {
                objectName: "newTagButton"
                visible: tags.canManageTags
                tip: "Новый тег"
                iconName: "add"
                iconColor: Theme.accent
                onClicked: Navigator.push("TagEditorScreen", { spaceId: panel.spaceId, tagId: "" })
            }
            IconButton {
                objectName: "closeTagPanel"
                tip: "Закрыть"
                iconName: "close"
                onClicked: panel.closeRequested()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.scheme.outline; opacity: 0.4 }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusySpinner { anchors.centerIn: parent; visible: tags.showSpinner; running: visible }
            // Under the list (Qt 6.4's ListView cannot make a footer bound to this file).
            AppText {
                id: limitLine
                objectName: "tagLimitLine"
                anchors.bottom: parent.bottom
                visible: tags.count > 0 && tags.limitLine.length > 0
                height: 40
                leftPadding: 16
                verticalAlignment: Text.AlignVCenter
                text: tags.limitLine
                textStyle: Theme.bodySmall
            }
            AppText {
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: !tags.showSpinner && tags.errorText.length > 0
                text: tags.errorText
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: !tags.showSpinner && tags.errorText.length === 0 && tags.count === 0
                MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "label"; size: 48; color: Theme.scheme.onSurfaceVariant }
                AppText { objectName: "tagPanelEmpty"; Layout.alignment: Qt.AlignHCenter; text: tags.emptyText }
            }

            ListView {
                id: list
                objectName: "tagPanelList"
                anchors.fill: parent
                anchors.bottomMargin: limitLine.visible ? limitLine.height : 0
                clip: true
                visible: tags.count > 0
                model: tags.rows
                delegate: ItemDelegate {
                    id: tagRow
                    required property string tagId
                    required property string name
                    required property string tagColor
                    required property string tagIcon
                    required property string usersText
                    required property string permissionsText
                    objectName: "tagRow_" + name
                    width: ListView.view.width
                    height: 48
                    enabled: tags.canManageTags
                    onClicked: Navigator.push("TagEditorScreen", { spaceId: panel.spaceId, tagId: tagRow.tagId })
                    contentItem: RowLayout {
                        spacing: 8
                        SpaceTagChip { name: tagRow.name; tagColor: tagRow.tagColor; icon: tagRow.tagIcon; compact: true }
                        Item { Layout.fillWidth: true }
                        AppText { text: tagRow.usersText; textStyle: Theme.bodySmall }
                        Rectangle {
                            visible: tagRow.permissionsText.length > 0
                            radius: 4
                            color: Theme.appColors.accentBackground
                            implicitWidth: childrenRect.width + 8
                            implicitHeight: childrenRect.height + 4
                            AppText { x: 4; y: 2; text: tagRow.permissionsText; textStyle: Theme.bodySmall }
                        }
                        MaterialIcon { visible: tags.canManageTags; name: "chevron_right"; color: Theme.scheme.onSurfaceVariant }
                    }
                }
            }
        }
    }
}
