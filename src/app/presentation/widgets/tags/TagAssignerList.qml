pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The tags a member lacks, under the members table's "+" (`InlineTagAssigner`), which makes it when
// clicked and drops it once it closes.
Popup {
    id: popup
    objectName: "tagAssignerPopup"

    // The "+" it opens from: its member, its space and whether the window is wide.
    required property Item assigner
    required property string spaceId
    required property string userId
    property bool wide: true

    parent: popup.wide ? popup.assigner : (Overlay.overlay as Item)
    modal: !popup.wide
    x: popup.wide ? 0 : (parent ? (parent.width - width) / 2 : 0)
    y: popup.wide ? popup.assigner.height + 4 : (parent ? parent.height - height : 0)
    width: popup.wide ? 260 : (parent ? parent.width : 400)
    height: Math.min(320, column.implicitHeight + 16)
    padding: 8
    // Kept inside the window: near its bottom the list opens above the button.
    margins: 8
    onOpened: search.forceActiveFocus()
    background: Rectangle { color: Theme.scheme.surface; radius: 8; border.color: Theme.scheme.outline }

    TagListViewModel { id: candidates; memberUserId: popup.userId; search: search.text }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 6
        AppText { visible: !popup.wide; text: "Назначить тег"; textStyle: Theme.labelLarge }
        TextField {
            id: search
            objectName: "tagSearch"
            Layout.fillWidth: true
            placeholderText: "Поиск тега..."
        }
        AppText {
            visible: popup.wide && candidates.notFoundLine.length > 0
            text: candidates.notFoundLine
            textStyle: Theme.bodySmall
        }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, popup.wide ? 200 : 280)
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
                    candidates.assign(candidate.tagId, popup.userId)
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
                Navigator.push("TagEditorScreen", { spaceId: popup.spaceId, tagId: "", assignToUserId: popup.userId })
            }
        }
    }
}
