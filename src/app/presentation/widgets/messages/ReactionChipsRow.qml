pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The reactions under a message: one chip per reaction in the service's order and the add button
// at the end, or grey placeholders while counted reactions are not loaded yet (without the add
// button). The row only reports choices; the message row acts on them. Items wrap, 6 apart.
Flow {
    id: row
    property var chips: []
    property int skeletons: 0
    property bool canAdd: false
    property bool canShowDetails: false
    signal reactionTapped(string key)
    signal detailsRequested(string key)
    signal addRequested(Item anchor)

    spacing: 6

    Repeater {
        model: row.chips
        delegate: ReactionChip {
            required property var modelData
            objectName: "reactionChip_" + modelData.key
            key: modelData.key
            value: modelData.value
            count: modelData.count
            byMe: modelData.byMe
            tooltip: modelData.tooltip
            detailsOffered: row.canShowDetails
            onTapped: row.reactionTapped(key)
            onDetailsRequested: row.detailsRequested(key)
        }
    }
    Repeater {
        model: row.chips.length === 0 ? row.skeletons : 0
        delegate: Rectangle {
            objectName: "reactionSkeleton"
            width: 44
            height: 26
            radius: 13
            color: Theme.scheme.surfaceContainerHighest
            Rectangle { x: 9; anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; radius: 4; color: Theme.appColors.secondaryBackground }
            Rectangle { x: 27; anchors.verticalCenter: parent.verticalCenter; width: 8; height: 10; radius: 3; color: Theme.appColors.secondaryBackground }
        }
    }
    AbstractButton {
        id: addButton
        objectName: "addReaction"
        visible: row.canAdd && row.chips.length > 0
        width: 34
        height: 26
        hoverEnabled: true
        Accessible.name: "Добавить реакцию"
        background: Rectangle {
            radius: 13
            color: addButton.hovered ? Theme.appColors.secondaryBackground : Theme.scheme.surfaceContainerHighest
        }
        contentItem: MaterialIcon { name: "add_reaction"; size: 16; color: Theme.appColors.mutedText }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        onClicked: row.addRequested(addButton)
    }
}
