import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The main screen's frame: the conversation list, the message panel and the right panel on a wide
// window; the message panel with a sliding conversation list on a narrow one.
FocusScope {
    id: screen
    focus: true
    // The navigator hands every page its id; the main screen never closes itself, so it only takes it.
    property int pageId: 0
    // The thread and information holders may be missing (a screen shown without the conversations area).
    readonly property bool threadOpen: ThreadProvider ? ThreadProvider.isOpen : false
    readonly property bool infoOpen: ConversationInfoProvider ? ConversationInfoProvider.isOpen : false
    readonly property bool profileOpen: MemberProfileProvider ? MemberProfileProvider.hasProfile : false
    readonly property bool profileShowsGuest: profileOpen && Object(MemberProfileProvider.profile).isGuest === true

    // A person tapped in the information panel: the profile opens beside the chat, or in the sheet
    // when the window has no room for it.
    function openMemberProfile(userId: string, username: string, displayName: string, avatarUrl: string) {
        if (profileSheet.openFor(userId, username, displayName, avatarUrl, screen.width) === "bottomSheet")
            profileSheet.shown = true
    }

    MainScreenModel {
        id: model
        windowWidth: screen.width
        keyScope: screen
        hasRightPanelContent: screen.threadOpen || screen.infoOpen || screen.profileOpen
    }
    // Set as the page's state changes rather than bound: the flag decides whether the page stays
    // loaded, so a binding on the page would re-enter itself when the page goes. It must be set at
    // once (before the create request makes the list busy), not a frame later.
    // The page may already be gone from the loader while its controller still reports (it did after
    // an e-mail verification on the page above): a page that is gone is not busy.
    Connections {
        target: firstSpacePage.page ? firstSpacePage.page.controller : null
        function onChanged() {
            const page = firstSpacePage.page
            model.firstSpaceBusy = page !== null && page.controller.busy
        }
    }

    Keys.onPressed: event => { event.accepted = model.handleKey(event.key, event.modifiers) }

    // A direct call's page comes over this screen when the call is answered or its strip asks.
    CallRouting { id: callRouting }

    Rectangle {
        anchors.fill: parent
        color: Theme.components.pageBackground
    }

    BusySpinner {
        objectName: "mainProgress"
        anchors.centerIn: parent
        visible: model.content === MainScreenModel.Progress
        running: visible
    }

    // A signed-in user without any space creates the first one here; the frame follows once the
    // list holds it.
    Loader {
        id: firstSpacePage
        objectName: "createFirstSpace"
        readonly property CreateSpaceScreen page: item as CreateSpaceScreen
        onItemChanged: model.firstSpaceBusy = false
        anchors.fill: parent
        active: model.content === MainScreenModel.CreateFirstSpace
        sourceComponent: CreateSpaceScreen { popOnSuccess: false }
    }

    // Desktop layout.
    Row {
        objectName: "desktopLayout"
        anchors.fill: parent
        visible: model.content === MainScreenModel.Frame && !model.narrow

        Rectangle {
            id: conversationsSlot
            objectName: "conversationsSlot"
            width: 240
            height: parent.height
            color: Theme.appColors.secondaryBackground
        }
        Rectangle {
            width: 1
            height: parent.height
            color: Theme.components.divider
        }
        Rectangle {
            id: messagesSlot
            objectName: "messagesSlot"
            width: parent.width - 241 - (model.showRightPanel ? model.rightPanelWidth + 4 : 0)
            height: parent.height
            color: Theme.components.pageBackground
        }
        Item {
            objectName: "rightPanelHandle"
            visible: model.showRightPanel
            width: 4
            height: parent.height
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 1
                height: parent.height
                color: Theme.scheme.outline
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeHorCursor
                property real lastX: 0
                onPressed: mouse => { lastX = mouse.x }
                onPositionChanged: mouse => { model.dragRightPanel(mouse.x - lastX) }
            }
        }
        Rectangle {
            objectName: "rightPanel"
            visible: model.showRightPanel
            width: model.rightPanelWidth
            height: parent.height
            color: Theme.scheme.surface
            // One right-hand panel at a time: the thread, else the conversation's information, else
            // a member's profile.
            Loader {
                objectName: "threadPanel"
                anchors.fill: parent
                active: screen.threadOpen && model.showRightPanel
                source: "../widgets/threads/ThreadScreen.qml"
            }
            Loader {
                objectName: "conversationInfoPanel"
                anchors.fill: parent
                active: !screen.threadOpen && screen.infoOpen
                visible: active
                sourceComponent: ConversationInfoPanel {
                    onMemberTapped: (userId, username, displayName, avatarUrl) =>
                        screen.openMemberProfile(userId, username, displayName, avatarUrl)
                }
            }
            Loader {
                objectName: "memberProfilePanel"
                anchors.fill: parent
                active: !screen.threadOpen && !screen.infoOpen && screen.profileOpen && model.showRightPanel
                visible: active
                // A call guest has no member profile: the guest panel takes its place.
                source: screen.profileShowsGuest ? "../widgets/profile/GuestProfileView.qml" : "../widgets/profile/MemberProfileView.qml"
            }
        }
    }

    // Narrow layout.
    Item {
        objectName: "narrowLayout"
        anchors.fill: parent
        visible: model.content === MainScreenModel.Frame && model.narrow

        Rectangle {
            anchors.fill: parent
            color: Theme.components.pageBackground
        }
        // Its menu button is the narrow layout's only way to the conversation list (and with it the
        // space selector and the profile menu).
        AppBar {
            id: narrowBar
            objectName: "narrowMessagesBar"
            anchors.left: parent.left
            anchors.right: parent.right
            showBack: false
            leading: AbstractButton {
                id: openConversations
                objectName: "openConversationsButton"
                width: 40
                height: 40
                Accessible.name: "Беседы"
                onClicked: model.toggleConversationsPanel()
                contentItem: MaterialIcon { name: "menu"; color: Theme.components.appBarForeground }
                background: Item { FocusRing { shown: openConversations.visualFocus; radius: width / 2 } }
            }
        }
        Item {
            id: narrowMessagesSlot
            anchors.top: narrowBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
        }
        Rectangle {
            objectName: "conversationsScrim"
            anchors.fill: parent
            visible: model.conversationsPanelOpen
            color: Qt.alpha(Theme.scheme.shadow, 0.5)
            MouseArea {
                anchors.fill: parent
                onClicked: model.toggleConversationsPanel()
            }
        }
        Item {
            id: drawer
            width: 320
            height: parent.height
            x: model.conversationsPanelOpen ? 0 : -320
            Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            Rectangle {
                id: drawerSlot
                objectName: "drawerSlot"
                width: 280
                height: parent.height
                color: Theme.scheme.surface
            }
            AbstractButton {
                id: closeConversations
                x: 276
                y: 8
                width: 40
                height: 36
                onClicked: model.toggleConversationsPanel()
                contentItem: MaterialIcon { name: "close" }
                background: Rectangle {
                    radius: 8
                    color: Theme.scheme.surface
                    FocusRing { shown: closeConversations.visualFocus; inset: true; radius: 8 }
                }
            }
        }
    }

    // The conversation column: built once and moved between the desktop slot and the narrow
    // drawer as the width layout changes, so the selector, the profile menu and their state (an
    // open menu, a scroll position) survive a resize across the breakpoint.
    Item {
        id: conversationColumn
        objectName: "conversationColumn"
        parent: model.narrow ? drawerSlot : conversationsSlot
        anchors.fill: parent

        SpaceSelector {
            id: spaceSelector
            objectName: "spaceSelector"
            x: 8
            y: 8
            width: parent.width - 16
        }
        SpaceMembersSection {
            id: membersSection
            objectName: "membersSection"
            x: 8
            y: spaceSelector.y + spaceSelector.height + 4
            width: parent.width - 16
            visible: spaceSelector.viewModel.hasCurrent
            height: visible ? implicitHeight : 0
            spaceId: spaceSelector.viewModel.current.spaceId
        }
        ConversationsPanel {
            id: conversationsPanel
            objectName: "conversationsPanel"
            narrow: model.narrow
            searchUi: model.searchUi
            onCloseDrawerRequested: if (model.conversationsPanelOpen) model.toggleConversationsPanel()
            onSearchToggleRequested: model.toggleSearch()
            onProfileRequested: (userId, username, displayName, avatarUrl) => {
                if (model.narrow && model.conversationsPanelOpen) model.toggleConversationsPanel()
                screen.openMemberProfile(userId, username, displayName, avatarUrl)
            }
            x: 8
            y: membersSection.y + membersSection.height + 8
            width: parent.width - 16
            height: parent.height - y - profileMenu.height
        }
        // The conversation list ends with the signed-in user's strip.
        ProfileMenu {
            id: profileMenu
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: implicitHeight
        }
    }

    // The selected conversation: one panel, moved between the layouts like the conversation column,
    // under the call strips: a second call ringing, and the user's own call (from whichever
    // conversation is open) or a call others hold in the open conversation.
    Item {
        id: chatColumn
        parent: model.narrow ? narrowMessagesSlot : messagesSlot
        anchors.fill: parent
        visible: model.content === MainScreenModel.Frame
        Column {
            id: callStrips
            width: parent.width
            PendingInteractionBanner { objectName: "pendingCallBanner"; width: parent.width }
            CallBanner {
                objectName: "callBanner"
                width: parent.width
                followsCall: true
                conversationId: ConversationsProvider ? ConversationsProvider.selectedConversationId : ""
            }
        }
        MessagesPanel {
            id: messagesPanel
            objectName: "messagesPanel"
            onThreadRequested: messageId => conversationsPanel.panel.openThreadOfMessage(messageId)
            // The header's search: the window in this chat's scope.
            onSearchRequested: model.openSearch(true)
            // Without room for the right-hand panel the information is a page of its own.
            onHeaderTapped: {
                const conversationId = conversationsPanel.panel.infoConversationId()
                if (model.hasRoomForRightPanel()) conversationsPanel.panel.toggleInfo()
                else if (conversationId !== "") Navigator.push("ConversationInfoScreen", { conversationId: conversationId })
            }
            anchors.top: callStrips.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    // Below 945 wide an open thread is a page over the frame; its back arrow closes the thread.
    Loader {
        objectName: "threadPage"
        anchors.fill: parent
        z: 2
        active: model.content === MainScreenModel.Frame && screen.threadOpen && !model.showRightPanel
        source: "../widgets/threads/ThreadScreen.qml"
        onLoaded: (item as ThreadScreen).asPage = true
    }

    // The profile of a person tapped while the window is narrow.
    MemberProfileSheet {
        id: profileSheet
        objectName: "memberProfileSheet"
    }

    // A guest of the current call opened from anywhere profiles open: the guest's card, not a profile.
    // Made on the first request: a card nobody opens should not delay the screen's first frame.
    Loader {
        id: guestInfoSheet
        active: false
        sourceComponent: ParticipantInfoSheet {}
    }
    Connections {
        target: GuestParticipantSheets
        function onGuestSheetRequested(userId: string, displayName: string) {
            guestInfoSheet.active = true;
            (guestInfoSheet.item as ParticipantInfoSheet).openFor(userId, displayName)
        }
    }

    // A search result opened: the list brings its message into view, highlighted, or shows the newest.
    Connections {
        target: model
        function onScrollToMessageRequested(messageId: string) {
            if (messagesPanel.model.scroll) messagesPanel.model.scroll.goToMessage(messageId)
        }
        function onScrollToBottomRequested() {
            if (messagesPanel.model.scroll) messagesPanel.model.scroll.scrollToBottom(true)
        }
        // The hovered message's shortcuts, as its menu prints them; a message whose menu does not
        // offer the act is left alone.
        function onReplyToHoveredRequested() {
            const id = messagesPanel.model.hoveredTarget("reply")
            if (id !== "") messagesPanel.replyRequested(id)
        }
        function onEditHoveredRequested() {
            const id = messagesPanel.model.hoveredTarget("edit")
            if (id !== "") messagesPanel.editRequested(id)
        }
        function onStartThreadOnHoveredRequested() {
            const id = messagesPanel.model.hoveredTarget("thread")
            if (id !== "") conversationsPanel.panel.openThreadOfMessage(id)
        }
        // Back from the search window, the screen's shortcuts work again.
        function onSearchShownChanged() {
            if (!model.searchShown) screen.forceActiveFocus()
        }
    }

    // The search window, above everything while it is open.
    Loader {
        objectName: "globalSearch"
        anchors.fill: parent
        z: 3
        active: model.content === MainScreenModel.Frame && model.searchShown
        source: "../widgets/search/GlobalSearchModal.qml"
        onLoaded: {
            const modal = item as GlobalSearchModal
            modal.fullScreen = Qt.binding(() => model.narrow)
            modal.host = model
        }
    }

    // In-app notifications, over the content and under the connection banner.
    NotificationOverlay {
        objectName: "notificationOverlay"
        anchors.fill: parent
        z: 1
    }

    // Pinned over the top edge of the frame across its full width, above both layouts.
    ConnectionStatusBanner {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        z: 1
        visible: model.content === MainScreenModel.Frame
    }
}
