pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The members of a space as a table (member with tags, status, local time, "Написать"), searched
// and paged; the tag panel beside it on a wide window (in a sheet on a narrow one); the invitation
// and request tabs for those who may invite are empty until invitations exist in this client.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property bool showTagsPanel: false
    readonly property alias screen: screen
    readonly property bool wide: width >= 600

    background: Rectangle { color: Theme.components.pageBackground }

    SpaceMembersScreenModel { id: screen; spaceId: page.spaceId }
    TagListViewModel { id: memberTags }
    Component.onCompleted: AfterFrame.run(page, () => screen.start())

    header: ColumnLayout {
        spacing: 0
        AppBar {
            Layout.fillWidth: true
            title: screen.title
            ToolTip.visible: titleHover.hovered && screen.tooltip.length > 0
            ToolTip.text: screen.tooltip
            HoverHandler { id: titleHover }
            AppText {
                objectName: "membersSubtitle"
                text: screen.subtitle
                textStyle: Theme.bodySmall
                Layout.maximumWidth: 360
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "tagsButton"
                visible: screen.canManageTags
                ToolTip.visible: hovered
                ToolTip.text: "Теги и права"
                contentItem: MaterialIcon { name: "label"; color: Theme.components.appBarForeground }
                onClicked: page.wide ? (page.showTagsPanel = !page.showTagsPanel) : tagSheet.open()
            }
        }
        TabBar {
            id: tabs
            Layout.fillWidth: true
            visible: screen.canInvite
            TabButton { text: "Участники" }
            TabButton { text: "Приглашения" }
            TabButton { text: "Заявки" }
        }
    }

    AppText {
        anchors.centerIn: parent
        visible: !screen.spaceResolved
        text: "Пространство не найдено"
    }

    RowLayout {
        anchors.fill: parent
        visible: screen.spaceResolved
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: screen.canInvite ? tabs.currentIndex : 0

            ColumnLayout {
                spacing: 6
                TextField {
                    id: search
                    objectName: "memberSearch"
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Layout.bottomMargin: 0
                    placeholderText: "Поиск по участникам"
                    leftPadding: 36
                    onTextChanged: screen.setSearch(text)
                    MaterialIcon { x: 8; anchors.verticalCenter: parent.verticalCenter; name: "search"; color: Theme.scheme.onSurfaceVariant }
                    ToolButton {
                        objectName: "clearSearch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: screen.searchText.length > 0
                        ToolTip.visible: hovered
                        ToolTip.text: "Очистить поиск"
                        contentItem: MaterialIcon { name: "close"; size: 16; color: Theme.scheme.onSurfaceVariant }
                        onClicked: search.text = ""
                    }
                }
                Text {
                    objectName: "searchHint"
                    Layout.leftMargin: 12
                    visible: screen.searchHint.length > 0
                    text: screen.searchHint
                    color: "#ED4245"
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BusyIndicator { anchors.centerIn: parent; visible: screen.isLoading && !screen.hasMembers; running: visible }
                    ColumnLayout {
                        anchors.centerIn: parent
                        visible: !screen.isLoading && !screen.hasMembers && screen.error.length > 0
                        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "error_outline"; color: "#ED4245"; size: 40 }
                        AppText { Layout.alignment: Qt.AlignHCenter; text: "Ошибка загрузки участников"; textStyle: Theme.labelLarge }
                        AppText { Layout.alignment: Qt.AlignHCenter; text: screen.error }
                        Button { Layout.alignment: Qt.AlignHCenter; text: "Повторить"; onClicked: screen.retry() }
                    }
                    ColumnLayout {
                        anchors.centerIn: parent
                        visible: !screen.isLoading && !screen.hasMembers && screen.error.length === 0
                        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "people"; size: 40; color: Theme.scheme.onSurfaceVariant }
                        AppText { Layout.alignment: Qt.AlignHCenter; text: "Участников пока нет" }
                    }

                    Flickable {
                        anchors.fill: parent
                        visible: screen.hasMembers
                        contentWidth: Math.max(width, 600)
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true

                        ColumnLayout {
                            width: Math.max(parent.width, 600)
                            height: parent.height
                            spacing: 0
                            Rectangle {
                                Layout.fillWidth: true
                                height: 36
                                color: Theme.scheme.surfaceContainerLow
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 16 + 40
                                    anchors.rightMargin: 16 + 48
                                    AppText { text: "Участник"; textStyle: Theme.labelMedium; Layout.fillWidth: true; Layout.preferredWidth: 3 }
                                    AppText { text: "Статус"; textStyle: Theme.labelMedium; Layout.fillWidth: true; Layout.preferredWidth: 1 }
                                    AppText {
                                        text: "Местное время"
                                        textStyle: Theme.labelMedium
                                        horizontalAlignment: Text.AlignHCenter
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                    }
                                }
                            }
                            ListView {
                                id: table
                                objectName: "membersTable"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                clip: true
                                model: screen.members
                                footer: ColumnLayout {
                                    width: ListView.view ? ListView.view.width : 0
                                    spacing: 4
                                    BusyIndicator { Layout.alignment: Qt.AlignHCenter; visible: screen.isLoading; running: visible; implicitHeight: 32 }
                                    Button {
                                        objectName: "loadMore"
                                        Layout.alignment: Qt.AlignHCenter
                                        visible: screen.hasMore
                                        enabled: !screen.isLoading
                                        text: "Загрузить ещё"
                                        onClicked: screen.loadNextPage()
                                    }
                                }
                                delegate: ItemDelegate {
                                    id: row
                                    required property string userId
                                    required property string username
                                    required property string displayName
                                    required property string avatarUrl
                                    required property string timezone
                                    required property bool hasFullName
                                    width: ListView.view.width
                                    height: Math.max(56, implicitContentHeight + 12)
                                    onClicked: permissionsSheet.openFor(row.userId, row.displayName, row.username, row.avatarUrl)
                                    contentItem: RowLayout {
                                        spacing: 8
                                        UserAvatar { url: row.avatarUrl; name: row.displayName; seedId: row.userId; size: 32 }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 3
                                            spacing: 2
                                            AppText { text: row.displayName; elide: Text.ElideRight; Layout.fillWidth: true }
                                            AppText {
                                                visible: row.hasFullName
                                                text: "@" + row.username
                                                textStyle: Theme.bodySmall
                                            }
                                            Flow {
                                                Layout.fillWidth: true
                                                spacing: 4
                                                Repeater {
                                                    model: memberTags.revision >= 0 ? memberTags.chipsFor(row.userId) : []
                                                    delegate: SpaceTagChip {
                                                        required property var modelData
                                                        name: modelData.name
                                                        tagColor: modelData.color
                                                        icon: modelData.icon
                                                        compact: true
                                                        removable: screen.canManageTags
                                                        onRemoveClicked: memberTags.unassign(modelData.id, row.userId)
                                                    }
                                                }
                                                InlineTagAssigner {
                                                    objectName: "assigner_" + row.userId
                                                    visible: screen.canManageTags
                                                    spaceId: page.spaceId
                                                    userId: row.userId
                                                }
                                            }
                                        }
                                        AppText {
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            text: screen.tick >= 0 ? screen.statusText(row.userId) : ""
                                            color: screen.tick >= 0 && screen.isOnline(row.userId) ? "#43B581" : Theme.scheme.onSurfaceVariant
                                        }
                                        AppText {
                                            objectName: "localTime_" + row.userId
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            horizontalAlignment: Text.AlignHCenter
                                            text: screen.tick >= 0 ? screen.localTime(row.timezone) : ""
                                        }
                                        Item { Layout.preferredWidth: 48; Layout.preferredHeight: 1 }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Item {}
            Item {}
        }

        Rectangle { visible: page.wide && page.showTagsPanel; Layout.fillHeight: true; width: 1; color: Theme.scheme.outline }
        TagManagementPanel {
            objectName: "tagPanel"
            visible: page.wide && page.showTagsPanel
            Layout.fillHeight: true
            Layout.preferredWidth: 380
            spaceId: page.spaceId
            onCloseRequested: page.showTagsPanel = false
        }
    }

    MemberPermissionsSheet {
        id: permissionsSheet
        function openFor(userId, displayName, username, avatarUrl) {
            permissionsSheet.userId = userId
            permissionsSheet.displayName = displayName
            permissionsSheet.username = username
            permissionsSheet.avatarUrl = avatarUrl
            permissionsSheet.open()
        }
    }

    Popup {
        id: tagSheet
        modal: true
        parent: Overlay.overlay
        width: parent ? parent.width : 400
        height: parent ? parent.height * 0.7 : 400
        y: parent ? parent.height - height : 0
        padding: 0
        TagManagementPanel {
            anchors.fill: parent
            spaceId: page.spaceId
            onCloseRequested: tagSheet.close()
        }
    }
}
