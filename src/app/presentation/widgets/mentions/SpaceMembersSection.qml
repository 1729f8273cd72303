import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The "Участники" row under the space selector: opens the members page of the space.
ItemDelegate {
    id: section

    property string spaceId

    implicitHeight: 48
    onClicked: Navigator.push("SpaceMembersScreen", { spaceId: section.spaceId, showTagsPanel: false })
    background: Rectangle {
        color: section.hovered ? Theme.appColors.accentBackground : "transparent"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.scheme.outline; opacity: 0.4 }
    }
    contentItem: RowLayout {
        spacing: 10
        MaterialIcon { name: "people"; size: 18; color: Theme.scheme.onSurfaceVariant }
        AppText { text: "Участники"; Layout.fillWidth: true }
        MaterialIcon { name: "chevron_right"; color: Theme.scheme.onSurfaceVariant }
    }
}
