pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The members of a space as a table (member with tags, status, local time, "Написать"), searched
// and paged; the tag panel beside it on a wide window (in a sheet on a narrow one); the invitation
// and request tabs for those who may invite.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property bool showTagsPanel: false
    readonly property alias screen: screen
    readonly property bool wide: width >= 600

    background: Rectangle { color: Theme.components.pageBackground }

    SpaceMembersScreenModel {
        id: screen
        spaceId: page.spaceId
        onDirectChatOpened: if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
    }
    TagListViewModel { id: memberTags }
    Component.onCompleted: AfterFrame.run(page, () => screen.start())

    header: ColumnLayout {
        spacing: 0
        AppBar {
            Layout.fillWidth: true
            leading: AppBarTitleWithSubtitle {
                objectName: "membersTitle"
                width: Math.max(200, page.width - 160)
                title: screen.title
                subtitle: screen.subtitle
                tooltip: screen.tooltip
                accessibleLabel: screen.semanticLabel
            }
            IconButton {
                objectName: "tagsButton"
                visible: screen.canManageTags
                tip: "Теги и права"
                iconName: "label"
                iconColor: Theme.components.appBarForeground
                onClicked: page.wide ? (page.showTagsPanel = !page.showTagsPanel) : tagSheet.open()
            }
        }
        AppTabBar {
            id: tabs
            objectName: "memberTabs"
            Layout.fillWidth: true
            visible: screen.canInvite
            AppTabButton { objectName: "membersTabButton"; text: "Участники" }
            AppTabButton { objectName: "invitesTabButton"; text: "Приглашения" }
            AppTabButton {
                objectName: "requestsTabButton"
                readonly property int pending: SpaceInvitesProvider.pendingRequestsCount
                text: pending > 0 ? "Заявки  " + (pending >= 100 ? "99+" : pending) : "Заявки"
            }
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
                    IconButton {
                        objectName: "clearSearch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: screen.searchText.length > 0
                        tip: "Очистить поиск"
                        iconName: "close"
                        iconSize: 16
                        onClicked: search.text = ""
                    }
                }
                Text {
                    objectName: "searchHint"
                    Layout.leftMargin: 12
                    visible: screen.searchHint.length > 0
                    text: screen.searchHint
                    color: Theme.danger
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BusySpinner { anchors.centerIn: parent; visible: screen.isLoading && !screen.hasMembers; running: visible }
                    ColumnLayout {
                        anchors.centerIn: parent
                        visible: !screen.isLoading && !screen.hasMembers && screen.error.length > 0
                        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "error_outline"; color: Theme.danger; size: 40 }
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

                    // The table is at least 600 wide: a narrower page scrolls it sideways; the rows
                    // scroll down inside it.
                    Flickable {
                        id: tableFlick
                        anchors.fill: parent
                        visible: screen.hasMembers
                        contentWidth: Math.max(width, 600)
                        contentHeight: height
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true

                        ColumnLayout {
                            width: Math.max(tableFlick.width, 600)
                            height: tableFlick.height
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
                                        Item {
                                            implicitWidth: 32
                                            implicitHeight: 32
                                            UserAvatar { anchors.fill: parent; url: row.avatarUrl; name: row.displayName; seedId: row.userId; size: 32 }
                                            Rectangle {
                                                visible: screen.tick >= 0 && screen.isOnline(row.userId)
                                                width: 10
                                                height: 10
                                                radius: 5
                                                color: Theme.online
                                                anchors.right: parent.right
                                                anchors.bottom: parent.bottom
                                            }
                                            MouseArea {
                                                anchors.fill: parent
                                                cursorShape: Qt.PointingHandCursor
                                                onClicked: screen.openProfile(row.userId, row.username, row.displayName, row.avatarUrl, page.width)
                                            }
                                        }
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
                                                        removable: screen.canManageTags && !modelData.isSystem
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
                                            color: screen.tick >= 0 && screen.isOnline(row.userId) ? Theme.online : Theme.scheme.onSurfaceVariant
                                        }
                                        AppText {
                                            objectName: "localTime_" + row.userId
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            horizontalAlignment: Text.AlignHCenter
                                            text: screen.tick >= 0 ? screen.localTime(row.timezone) : ""
                                        }
                                        Item {
                                            Layout.preferredWidth: 48
                                            Layout.preferredHeight: 40
                                            IconButton {
                                                objectName: "write_" + row.userId
                                                anchors.centerIn: parent
                                                visible: screen.canWrite && row.userId !== screen.currentUserId
                                                tip: "Написать"
                                                iconName: "chat_bubble_outline"
                                                onClicked: screen.writeTo(row.userId, row.displayName, row.avatarUrl)
                                            }
                                        }
                                    }
                                }
                            }
                            // The table's trailing rows: a spinner while a page loads, then the
                            // next page's button while more exist. (Qt 6.4's ListView cannot make a
                            // footer bound to this file, so they stand under the list.)
                            BusySpinner {
                                objectName: "pageSpinner"
                                Layout.alignment: Qt.AlignHCenter
                                visible: screen.isLoading
                                running: visible
                                Layout.preferredHeight: 32
                            }
                            Button {
                                objectName: "loadMore"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.bottomMargin: 8
                                visible: screen.hasMore
                                enabled: !screen.isLoading
                                text: "Загрузить ещё"
                                onClicked: screen.loadNextPage()
                            }
                        }
                    }
                }
            }
            SpaceInviteLinksTab { spaceId: page.spaceId }
            SpaceJoinRequestsTab { spaceId: page.spaceId }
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
        focus: true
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
