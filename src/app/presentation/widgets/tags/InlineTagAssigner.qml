pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The "+" after a member's tags: a list of the tags the member lacks (a popup under the button on
// a wide window, a sheet on a narrow one), narrowed by a search; a tap gives the tag, "Создать
// новый тег" opens the tag editor, whose new tag the member then gets.
AbstractButton {
    id: assigner

    property string spaceId
    property string userId
    readonly property bool wide: Window.window ? Window.window.width >= 600 : true

    implicitWidth: 20
    implicitHeight: 20
    hoverEnabled: true
    background: Rectangle {
        radius: 4
        color: assigner.down || assigner.hovered ? Theme.appColors.accentBackground : "transparent"
        border.color: Theme.scheme.outline
    }
    contentItem: MaterialIcon { name: "add"; size: 12; color: Theme.scheme.onSurfaceVariant }

    onClicked: {
        if (popup.opened) {
            popup.close()
            return
        }
        search.text = ""
        popup.open()
    }

    TagListViewModel { id: candidates; memberUserId: assigner.userId; search: search.text }

    Popup {
        id: popup
        objectName: "tagAssignerPopup"
        parent: assigner.wide ? assigner : Overlay.overlay
        modal: !assigner.wide
        x: assigner.wide ? 0 : (parent ? (parent.width - width) / 2 : 0)
        y: assigner.wide ? assigner.height + 4 : (parent ? parent.height - height : 0)
        width: assigner.wide ? 260 : (parent ? parent.width : 400)
        height: Math.min(320, column.implicitHeight + 16)
        padding: 8
        // Kept inside the window: near its bottom the list opens above the button.
        margins: 8
        onOpened: search.forceActiveFocus()
        background: Rectangle { color: Theme.scheme.surface; radius: 8; border.color: Theme.scheme.outline }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 6
            AppText { visible: !assigner.wide; text: "Назначить тег"; textStyle: Theme.labelLarge }
            TextField {
                id: search
                objectName: "tagSearch"
                Layout.fillWidth: true
                placeholderText: "Поиск тега..."
            }
            AppText {
                visible: assigner.wide && candidates.notFoundLine.length > 0
                text: candidates.notFoundLine
                textStyle: Theme.bodySmall
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, assigner.wide ? 200 : 280)
                clip: true
                model: candidates.rows
                delegate: ItemDelegate {
                    id: candidate
                    required property string tagId
                    required property string name
                    required property string tagColor
                    required property string tagIcon
                    objectName: "candidate_" + name
                    width: ListView.view.width
                    height: 32
                    contentItem: Item {
                        SpaceTagChip {
                            anchors.verticalCenter: parent.verticalCenter
                            name: candidate.name
                            tagColor: candidate.tagColor
                            icon: candidate.tagIcon
                            compact: true
                        }
                    }
                    onClicked: {
                        popup.close()
                        candidates.assign(candidate.tagId, assigner.userId)
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.scheme.outline; opacity: 0.4 }
            ItemDelegate {
                objectName: "createTagFromAssigner"
                Layout.fillWidth: true
                contentItem: RowLayout {
                    MaterialIcon { name: "add"; color: Theme.accent; size: 16 }
                    Text { text: "Создать новый тег"; color: Theme.accent; font.pixelSize: 14 }
                }
                onClicked: {
                    popup.close()
                    Navigator.push("TagEditorScreen", { spaceId: assigner.spaceId, tagId: "", assignToUserId: assigner.userId })
                }
            }
        }
    }
}
