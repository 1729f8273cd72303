pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The people and groups an "@" query finds, above the composer. The field keeps the focus: the
// arrows and Enter reach the list through the composer, a pointer highlights and picks directly.
Rectangle {
    id: popup

    required property MessageComposerModel composer
    readonly property int rowHeight: 32
    readonly property bool hasRows: composer.mentionSuggestions.length > 0

    height: hasRows ? Math.min(composer.mentionSuggestions.length * rowHeight + 8, 204) : rowHeight
    radius: 8
    color: Theme.scheme.surfaceContainer
    border.width: 1
    border.color: Theme.scheme.outlineVariant

    // Searching, or nothing found.
    Row {
        objectName: "mentionStatus"
        visible: !popup.hasRows
        x: 12
        height: popup.rowHeight
        spacing: 8
        BusySpinner {
            visible: popup.composer.mentionSearching
            running: visible
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        MaterialIcon {
            visible: !popup.composer.mentionSearching
            name: "search_off"
            size: 16
            color: Theme.appColors.mutedText
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: popup.composer.mentionSearching ? "Ищем..." : "Ничего не найдено"
            color: Theme.appColors.mutedText
            font.pixelSize: 12
        }
    }

    ListView {
        id: list
        objectName: "mentionList"
        visible: popup.hasRows
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        clip: true
        model: popup.composer.mentionSuggestions
        currentIndex: popup.composer.mentionHighlight
        highlightFollowsCurrentItem: false
        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
        boundsBehavior: Flickable.StopAtBounds

        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            readonly property bool highlighted: index === popup.composer.mentionHighlight
            objectName: "mentionRow" + index
            width: list.width
            height: popup.rowHeight
            color: highlighted ? Theme.selectedOverlay : (rowArea.containsMouse ? Theme.hoverOverlay : "transparent")

            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                // A person or bot with a picture shows it; the rest a sign of their kind.
                UserAvatar {
                    objectName: "mentionAvatar" + row.index
                    visible: (row.modelData.type === "user" || row.modelData.type === "bot") && row.modelData.avatarUrl !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    size: 22
                    url: visible ? row.modelData.avatarUrl : ""
                    name: row.modelData.primary
                    seedId: row.modelData.id
                }
                Rectangle {
                    visible: !(row.modelData.type === "user" || row.modelData.type === "bot") || row.modelData.avatarUrl === ""
                    width: 22
                    height: 22
                    radius: row.modelData.type === "user" || row.modelData.type === "bot" ? 11 : 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: row.modelData.type === "tag" ? Theme.scheme.surfaceContainerHighest : Theme.appColors.accentBackground
                    MaterialIcon {
                        anchors.centerIn: parent
                        size: 14
                        color: Theme.accent
                        name: row.modelData.type === "tag" ? "sell"
                            : row.modelData.type === "special" ? (row.modelData.here ? "radio_button_checked" : "groups")
                            : "person"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.primary
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.scheme.onSurface
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.secondary
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.appColors.mutedText
                }
            }
            MouseArea {
                id: rowArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: popup.composer.highlightMention(row.index)
                onClicked: popup.composer.pickMention(row.index)
            }
        }
    }
}
