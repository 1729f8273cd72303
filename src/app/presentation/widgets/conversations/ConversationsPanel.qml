pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The current space's conversations in three collapsible sections: chats and channels with their
// pinned threads, voice channels, direct chats. Rows read their badges and states from the list
// models; the rules live in C++ (ConversationsPanelModel, the rows' badge role). Names come from
// other people and are shown as plain text.
Item {
    id: root

    // In the narrow layout the panel is a drawer: opening a conversation or a page closes it.
    property bool narrow: false
    signal closeDrawerRequested()
    // The global search of the screen: while it has a query, the chats and direct chats are ranked
    // by it and its matches marked with their hit counts. None leaves the lists as they are.
    property SearchUiProvider searchUi: null
    // The search button: the screen opens the search window, or closes it when it is open.
    signal searchToggleRequested()
    // A person's avatar tapped (a direct chat's companion): the screen opens their profile.
    signal profileRequested(userId: string, username: string, displayName: string, avatarUrl: string)

    readonly property ConversationsProvider provider: ConversationsProvider
    readonly property alias panel: panelModel

    ConversationsPanelModel { id: panelModel }
    SearchRankedRowsModel {
        id: rankedChats
        rows: root.provider ? root.provider.conversationsModel : null
        search: root.searchUi
    }
    SearchRankedRowsModel {
        id: rankedDirectChats
        rows: root.provider ? root.provider.directChatsModel : null
        search: root.searchUi
    }

    function openConversation(id: string) {
        if (root.provider) root.provider.selectConversation(id, true)
        if (root.narrow) root.closeDrawerRequested()
    }
    function openPage(page: string, properties: var) {
        Navigator.push(page, properties)
        if (root.narrow) root.closeDrawerRequested()
    }
    function createConversation() { root.openPage("CreateConversationScreen", {}) }
    // The channel's page opens at once and shows the join as it goes; a channel the user is
    // already in (or joining) is only shown again.
    function joinVoiceChannel(conversationId) {
        if (RtcProvider && RtcProvider.currentVoiceChannelConversationId !== conversationId)
            RtcProvider.requestJoinVoiceChannel(conversationId)
        root.openPage("VoiceChannelScreen", { conversationId: conversationId })
    }

    function createVoiceChannel() {
        if (!root.provider || root.provider.currentSpaceId.length === 0) return
        root.openPage("CreateConversationScreen", { voice: true, spaceId: root.provider.currentSpaceId })
    }
    function newDirectChat() {
        if (!root.provider || root.provider.currentSpaceId.length === 0) return
        root.openPage("SpaceMembersScreen", { spaceId: root.provider.currentSpaceId })
    }
    function editConversation(id: string) { root.openPage("EditConversationScreen", { conversationId: id }) }

    // --- rows ------------------------------------------------------------------------------------
    // Inline components reach nothing outside themselves: they take what they show and tell taps.

    component SectionHeader: AbstractButton {
        id: header
        property string label
        property bool expanded: true
        property string addTooltip
        property bool canAdd: true
        signal addClicked()
        height: 28
        hoverEnabled: true
        contentItem: RowLayout {
            spacing: 4
            MaterialIcon {
                Layout.leftMargin: 4
                name: "chevron_right"
                size: 16
                rotation: header.expanded ? 90 : 0
                color: Theme.appColors.mutedText
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
            Text {
                Layout.fillWidth: true
                text: header.label
                font.pixelSize: 11
                font.bold: true
                font.letterSpacing: 0.8
                color: Theme.appColors.mutedText
            }
            AbstractButton {
                objectName: "add"
                visible: header.canAdd
                Layout.rightMargin: 4
                implicitWidth: 24
                implicitHeight: 24
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.delay: 400
                ToolTip.text: header.addTooltip
                contentItem: MaterialIcon { name: "add"; size: 16; color: Theme.appColors.mutedText }
                onClicked: header.addClicked()
            }
        }
        background: Item {}
    }

    component Badge: Rectangle {
        id: badge
        property var info: ({})
        visible: info.visible === true
        opacity: info.opacity === undefined ? 1 : info.opacity
        width: Math.max(20, label.implicitWidth + 10)
        height: 18
        radius: 9
        color: info.colour || "transparent"
        Text {
            id: label
            anchors.centerIn: parent
            text: badge.info.text || ""
            color: Theme.onAccent
            font.pixelSize: 11
            font.bold: true
        }
        HoverHandler { id: badgeHover }
        ToolTip.visible: badgeHover.hovered && (info.tooltip || "").length > 0
        ToolTip.delay: 400
        ToolTip.text: info.tooltip || ""
    }

    component Pill: Rectangle {
        id: pill
        property string text
        property color tint
        property bool filled: false
        property string iconName
        visible: text.length > 0
        // Its own size, so a row layout gives it its whole width instead of squeezing it.
        implicitWidth: pillRow.implicitWidth + 10
        implicitHeight: 18
        radius: 9
        color: filled ? tint : Qt.alpha(tint, 0.15)
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 2
            MaterialIcon {
                visible: pill.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: pill.iconName
                size: 12
                color: pill.filled ? Theme.onAccent : pill.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                font.pixelSize: 11
                font.bold: true
                color: pill.filled ? Theme.onAccent : pill.tint
            }
        }
    }

    component ConversationRow: AbstractButton {
        id: row
        required property string conversationId
        required property string name
        required property bool isPublic
        required property int unreadCount
        required property int unreadThreadCount
        required property bool selected
        required property var badge
        property bool searchMatched: false
        property string searchBadge
        property bool canEdit: false
        signal editRequested()
        height: 32
        hoverEnabled: true
        background: Rectangle {
            radius: 4
            color: row.selected ? Theme.scheme.surfaceContainerHighest
                                : (row.hovered ? Theme.hoverOverlay : (row.searchMatched ? Qt.alpha(Theme.accent, 0.1) : "transparent"))
            Rectangle {
                visible: row.selected
                x: 0
                y: 4
                width: 3
                height: parent.height - 8
                radius: 1.5
                color: Theme.accent
            }
        }
        contentItem: RowLayout {
            spacing: 6
            MaterialIcon {
                Layout.leftMargin: 8
                name: row.isPublic ? "tag" : "lock"
                size: 16
                color: row.unreadCount > 0 ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
            }
            Text {
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: row.name
                font.pixelSize: 14
                font.bold: row.unreadCount > 0
                color: Theme.scheme.onSurface
            }
            MuteIndicator {
                objectName: "muteIndicator"
                conversationId: row.conversationId
            }
            AbstractButton {
                objectName: "editConversation"
                visible: row.hovered && row.canEdit
                implicitWidth: 22
                implicitHeight: 22
                contentItem: MaterialIcon { name: "settings"; size: 16; color: Theme.scheme.onSurfaceVariant }
                onClicked: row.editRequested()
            }
            Pill {
                objectName: "searchBadge"
                iconName: "search"
                tint: Theme.accent
                text: row.searchBadge
            }
            Pill {
                objectName: "threadPill"
                iconName: "forum"
                tint: Theme.accent
                text: row.unreadThreadCount > 0 ? (row.unreadThreadCount > 99 ? "99+" : String(row.unreadThreadCount)) : ""
            }
            Badge { objectName: "badge"; Layout.rightMargin: 6; info: row.badge }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: if (row.canEdit) row.editRequested()
        }
        onPressAndHold: if (row.canEdit) row.editRequested()
    }

    component PinnedThreadRow: AbstractButton {
        id: thread
        property var info: ({})
        property bool last: false
        property bool canManage: false
        signal renameRequested()
        signal unpinRequested()
        height: 28
        hoverEnabled: true
        background: Rectangle {
            color: thread.hovered ? Qt.alpha(Theme.scheme.surfaceContainerHigh, 0.5) : "transparent"
        }
        contentItem: Item {
            // The connector: one vertical line down the pinned threads, ending in an L at the last.
            Rectangle { x: 20; y: 0; width: 1; height: thread.last ? parent.height / 2 : parent.height; color: Theme.scheme.outlineVariant }
            Rectangle { x: 20; y: parent.height / 2; width: 8; height: 1; color: Theme.scheme.outlineVariant }
            MaterialIcon {
                x: 30
                anchors.verticalCenter: parent.verticalCenter
                name: "forum"
                size: 14
                color: (thread.info.unreadCount || 0) > 0 ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
            }
            Text {
                x: 50
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 40
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: thread.info.title || "Тред"
                font.pixelSize: 13
                font.weight: (thread.info.unreadCount || 0) > 0 ? Font.DemiBold : Font.Normal
                color: Theme.scheme.onSurface
            }
            Pill {
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                filled: true
                tint: Theme.unreadBadge
                text: (thread.info.unreadCount || 0) > 0 ? ((thread.info.unreadCount > 99) ? "99+" : String(thread.info.unreadCount)) : ""
            }
        }
        AppMenu {
            id: menu
            objectName: "pinnedThreadMenu"
            AppMenuItem { objectName: "renameThreadItem"; text: "Переименовать"; iconName: "edit"; onTriggered: thread.renameRequested() }
            AppMenuItem { objectName: "unpinThreadItem"; text: "Открепить"; iconName: "push_pin"; onTriggered: thread.unpinRequested() }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: if (thread.canManage) menu.popup()
        }
        onPressAndHold: if (thread.canManage) menu.popup(0, 0)
    }

    // One person in a live voice channel, under its row; a guest's initials are amber.
    component VoicePerson: Row {
        id: person
        required property var modelData
        property real nameWidth: 100
        objectName: "voicePerson_" + person.modelData.userId
        height: 24
        spacing: 6
        UserAvatar {
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            url: person.modelData.avatarUrl
            name: person.modelData.displayName
            seedId: person.modelData.userId
            backgroundColor: person.modelData.isGuest ? Qt.alpha(Theme.warning, 0.15) : "transparent"
            foregroundColor: person.modelData.isGuest ? Theme.warning : "transparent"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: person.nameWidth
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: person.modelData.displayName
            font.pixelSize: 12
            color: Theme.scheme.onSurfaceVariant
        }
    }

    component VoiceRow: AbstractButton {
        id: voice
        required property string conversationId
        required property string name
        required property bool voiceActive
        required property int participantsCount
        // Who is in it (at most three) and how many more.
        required property var voicePreview
        required property int voiceMoreCount
        // The user's own channel (joined or joining).
        property bool connected: false
        property bool canEdit: false
        signal editRequested()
        readonly property int previewRows: voice.voiceActive ? voice.voicePreview.length : 0
        height: 32 + voice.previewRows * 24 + (voice.voiceMoreCount > 0 ? 20 : 0)
        hoverEnabled: true
        background: Rectangle {
            radius: 4
            color: voice.connected ? Theme.selectedOverlay : voice.hovered ? Theme.hoverOverlay : "transparent"
            Rectangle {
                visible: voice.connected
                width: 3
                height: parent.height
                color: Theme.success
            }
        }
        contentItem: Item {
            Item {
                width: parent.width
                height: 32
                MaterialIcon {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "volume_up"
                    size: 16
                    color: voice.voiceActive || voice.connected ? Theme.success : Theme.scheme.onSurfaceVariant
                }
                Text {
                    x: 30
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - 56
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: voice.name
                    font.pixelSize: 14
                    font.bold: voice.connected
                    color: Theme.scheme.onSurface
                }
                Text {
                    objectName: "voiceCount"
                    visible: voice.voiceActive && voice.participantsCount > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "● " + voice.participantsCount
                    font.pixelSize: 12
                    color: Theme.success
                }
                AbstractButton {
                    objectName: "editVoiceChannel"
                    visible: voice.hovered && voice.canEdit
                    anchors.right: parent.right
                    anchors.rightMargin: 36
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    contentItem: MaterialIcon { name: "settings"; size: 16; color: Theme.scheme.onSurfaceVariant }
                    onClicked: voice.editRequested()
                }
            }
            Column {
                y: 32
                x: 30
                width: parent.width - x - 8
                Repeater {
                    model: voice.previewRows > 0 ? voice.voicePreview : []
                    delegate: VoicePerson { nameWidth: voice.width - 70 }
                }
                Text {
                    objectName: "voiceMore"
                    visible: voice.voiceMoreCount > 0
                    height: 20
                    text: "+" + voice.voiceMoreCount
                    font.pixelSize: 12
                    color: Theme.appColors.mutedText
                }
            }
        }
    }

    component DirectRow: AbstractButton {
        id: direct
        required property string conversationId
        required property string name
        required property string companionId
        required property string avatarUrl
        required property bool isDeleted
        required property bool isBot
        required property int unreadCount
        required property bool selected
        required property var badge
        required property bool searchMatched
        required property string searchBadge
        height: 32
        hoverEnabled: true
        background: Rectangle {
            radius: 4
            color: direct.selected ? Theme.scheme.surfaceContainerHighest
                                   : (direct.hovered ? Theme.hoverOverlay : (direct.searchMatched ? Qt.alpha(Theme.accent, 0.1) : "transparent"))
        }
        contentItem: Item {
            UserAvatar {
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: direct.isDeleted
                size: 20
                seedId: direct.companionId
                iconName: "person"
            }
            // The companion's dot follows the presence the panel asked for; a bot is never shown
            // online. A tap on it opens the companion's profile instead of the chat.
            UserAvatarWithStatus {
                objectName: "directAvatar"
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: !direct.isDeleted
                size: 20
                url: direct.avatarUrl
                name: direct.name
                seedId: direct.isDeleted ? "" : direct.companionId
                followsPresence: !direct.isBot
                MouseArea {
                    objectName: "directAvatarTap"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.profileRequested(direct.companionId, "", direct.name, direct.avatarUrl)
                }
            }
            // The name gives way to the search's hit badge, which keeps its whole width.
            RowLayout {
                x: 32
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 48
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: direct.isDeleted ? "Удалённый аккаунт" : direct.name
                    font.pixelSize: 14
                    font.bold: direct.unreadCount > 0
                    color: direct.isDeleted ? Theme.appColors.mutedText : Theme.scheme.onSurface
                }
                Pill {
                    objectName: "searchBadge"
                    iconName: "search"
                    tint: Theme.accent
                    text: direct.searchBadge
                }
            }
            MuteIndicator {
                objectName: "muteIndicator"
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                conversationId: direct.conversationId
            }
            Badge {
                objectName: "badge"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                info: direct.badge
            }
        }
    }

    // --- body ------------------------------------------------------------------------------------

    BusySpinner {
        objectName: "panelLoading"
        anchors.centerIn: parent
        visible: panelModel.body === ConversationsPanelModel.Loading
        running: visible
    }

    Column {
        objectName: "panelError"
        visible: panelModel.body === ConversationsPanelModel.Error
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 8
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 32; color: Theme.danger }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Не удалось загрузить беседы"
            color: Theme.danger
            font.pixelSize: 14
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: panelModel.errorText
            color: Theme.appColors.mutedText
            font.pixelSize: 12
        }
        Button {
            objectName: "retry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            onClicked: panelModel.retry()
        }
    }

    Column {
        objectName: "panelEmpty"
        visible: panelModel.body === ConversationsPanelModel.Empty
        anchors.centerIn: parent
        spacing: 12
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Бесед пока нет"; color: Theme.appColors.mutedText; font.pixelSize: 14 }
        Button {
            objectName: "emptyCreate"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Новая беседа"
            icon.name: "add"
            onClicked: root.createConversation()
        }
    }

    Flickable {
        id: list
        objectName: "panelList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: voiceBar.top
        visible: panelModel.body === ConversationsPanelModel.List
        contentHeight: column.height + 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: list.width
            spacing: 1

            AbstractButton {
                id: searchButton
                objectName: "panelSearchButton"
                width: column.width
                height: 32
                hoverEnabled: true
                Accessible.name: "Поиск"
                ToolTip.visible: hovered
                ToolTip.delay: 400
                ToolTip.text: "Поиск (Ctrl+K)"
                onClicked: root.searchToggleRequested()
                background: Rectangle {
                    radius: 4
                    color: searchButton.hovered ? Theme.hoverOverlay : Theme.scheme.surfaceContainerHigh
                    FocusRing { shown: searchButton.visualFocus; inset: true; radius: 4 }
                }
                contentItem: RowLayout {
                    spacing: 6
                    MaterialIcon { Layout.leftMargin: 8; name: "search"; size: 16; color: Theme.appColors.mutedText }
                    Text {
                        Layout.fillWidth: true
                        text: "Поиск"
                        color: Theme.appColors.mutedText
                        font.pixelSize: 13
                    }
                    Text {
                        Layout.rightMargin: 8
                        text: "Ctrl+K"
                        color: Theme.appColors.mutedText
                        font.pixelSize: 11
                    }
                }
            }

            SectionHeader {
                objectName: "conversationsHeader"
                width: column.width
                label: "БЕСЕДЫ"
                addTooltip: "Новая беседа"
                expanded: panelModel.conversationsExpanded
                onClicked: panelModel.conversationsExpanded = !panelModel.conversationsExpanded
                onAddClicked: root.createConversation()
            }
            Repeater {
                model: panelModel.conversationsExpanded ? rankedChats : null
                delegate: Column {
                    id: entry
                    required property string conversationId
                    required property string name
                    required property bool isPublic
                    required property int unreadCount
                    required property int unreadThreadCount
                    required property bool selected
                    required property var badge
                    required property var pinnedThreads
                    required property bool searchMatched
                    required property string searchBadge
                    width: column.width
                    ConversationRow {
                        objectName: "conversation_" + entry.conversationId
                        width: entry.width
                        conversationId: entry.conversationId
                        name: entry.name
                        isPublic: entry.isPublic
                        unreadCount: entry.unreadCount
                        unreadThreadCount: entry.unreadThreadCount
                        selected: entry.selected
                        badge: entry.badge
                        searchMatched: entry.searchMatched
                        searchBadge: entry.searchBadge
                        canEdit: panelModel.canEdit
                        onClicked: root.openConversation(entry.conversationId)
                        onEditRequested: root.editConversation(entry.conversationId)
                    }
                    Repeater {
                        model: entry.pinnedThreads
                        delegate: PinnedThreadRow {
                            required property var modelData
                            required property int index
                            objectName: "pinnedThread_" + modelData.threadId
                            width: entry.width
                            info: modelData
                            last: index === entry.pinnedThreads.length - 1
                            canManage: panelModel.canPinThread
                            onClicked: {
                                panelModel.openPinnedThread(modelData.threadId, entry.conversationId)
                                if (root.narrow) root.closeDrawerRequested()
                            }
                            onUnpinRequested: panelModel.unpinThread(modelData.threadId)
                            onRenameRequested: renameDialog.ask(modelData.threadId, modelData.title)
                        }
                    }
                }
            }

            SectionHeader {
                objectName: "voiceHeader"
                width: column.width
                label: "ГОЛОСОВЫЕ КАНАЛЫ"
                addTooltip: "Новый голосовой канал"
                canAdd: panelModel.canCreateVoiceChannel
                expanded: panelModel.voiceChannelsExpanded
                onClicked: panelModel.voiceChannelsExpanded = !panelModel.voiceChannelsExpanded
                onAddClicked: root.createVoiceChannel()
            }
            Repeater {
                model: panelModel.voiceChannelsExpanded ? (root.provider ? root.provider.voiceChannelsModel : null) : null
                delegate: VoiceRow {
                    objectName: "voice_" + conversationId
                    width: column.width
                    connected: RtcProvider ? RtcProvider.currentVoiceChannelConversationId === conversationId : false
                    canEdit: panelModel.canEdit
                    onEditRequested: root.editConversation(conversationId)
                    onClicked: root.joinVoiceChannel(conversationId)
                }
            }

            SectionHeader {
                objectName: "directHeader"
                visible: panelModel.hasDirectChats
                width: column.width
                label: "ЛИЧНЫЕ СООБЩЕНИЯ"
                addTooltip: "Новое личное сообщение"
                expanded: panelModel.directChatsExpanded
                onClicked: panelModel.directChatsExpanded = !panelModel.directChatsExpanded
                onAddClicked: root.newDirectChat()
            }
            Repeater {
                model: panelModel.directChatsExpanded ? rankedDirectChats : null
                delegate: DirectRow {
                    objectName: "direct_" + conversationId
                    width: column.width
                    onClicked: root.openConversation(conversationId)
                }
            }
        }
    }

    // The voice channel the user is in (or joining, or whose join failed), at the list's foot.
    VoiceChannelConnectedBar {
        id: voiceBar
        objectName: "voiceConnectedBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onOpenChannelRequested: channelId => root.openPage("VoiceChannelScreen", { conversationId: channelId })
    }

    ThreadRenameDialog {
        id: renameDialog
        onSubmitted: (threadId, typed, current) => panelModel.renameThread(threadId, typed, current)
    }
    Connections {
        target: panelModel
        function onSnackbar(text: string) { SnackBar.show(text, 4000) }
    }
}
