pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The members a group mention reaches, as a sheet from the bottom: online members first, a tap
// closes the sheet and opens the member's profile. Open it with showAll, showOnline or showTag.
Popup {
    id: sheet

    readonly property alias model: mention

    function showAll(spaceId: string) { mention.showAll(spaceId); open() }
    function showOnline(spaceId: string) { mention.showOnline(spaceId); open() }
    function showTag(tagId, tagName, spaceId) { mention.showTag(tagId, tagName, spaceId); open() }
    function showTagMembers(tagId, title, spaceId) { mention.showTagMembers(tagId, title, spaceId); open() }

    modal: true
    focus: true
    parent: Overlay.overlay
    width: parent ? Math.min(parent.width, 640) : 400
    height: parent ? parent.height * 0.6 : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 12
    background: Rectangle { color: Theme.scheme.surface; radius: 12 }

    MentionMembersModel { id: mention }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 36; height: 4; radius: 2; color: Theme.scheme.outline }
        RowLayout {
            Layout.fillWidth: true
            AppText { objectName: "mentionTitle"; text: mention.title; textStyle: Theme.labelLarge; Layout.fillWidth: true }
            IconButton { tip: "Закрыть"; iconName: "close"; onClicked: sheet.close() }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.scheme.outline; opacity: 0.4 }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusySpinner { anchors.centerIn: parent; visible: mention.loading; running: visible }
            AppText {
                objectName: "mentionEmpty"
                anchors.centerIn: parent
                visible: !mention.loading && mention.count === 0
                text: mention.error.length > 0 ? mention.error : "Нет участников"
            }
            ColumnLayout {
                anchors.fill: parent
                visible: !mention.loading && mention.count > 0
                AppText { objectName: "mentionCount"; text: mention.countText; textStyle: Theme.bodySmall }
                ListView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: mention.rows
                    delegate: ItemDelegate {
                        id: person
                        required property string userId
                        required property string displayName
                        required property string username
                        required property string avatarUrl
                        required property bool online
                        width: ListView.view.width
                        height: 48
                        onClicked: {
                            sheet.close()
                            mention.openProfile(person.userId, person.username.substring(1), person.displayName, person.avatarUrl,
                                               sheet.parent ? sheet.parent.width : 0)
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            Item {
                                implicitWidth: 32
                                implicitHeight: 32
                                UserAvatar { anchors.fill: parent; url: person.avatarUrl; name: person.displayName; seedId: person.userId; size: 32 }
                                Rectangle {
                                    visible: person.online
                                    width: 10
                                    height: 10
                                    radius: 5
                                    color: Theme.online
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                }
                            }
                            ColumnLayout {
                                spacing: 0
                                AppText { text: person.displayName; font.weight: Font.Medium; elide: Text.ElideRight; Layout.fillWidth: true }
                                AppText { text: person.username; textStyle: Theme.bodySmall }
                            }
                        }
                    }
                }
            }
        }
    }
}
