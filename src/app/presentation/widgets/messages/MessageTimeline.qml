pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The timeline of the open conversation: newest message at the bottom, older pages loaded by the
// scrolling driver as the top comes near, the states of an empty, loading or failed history, the
// jump to the newest message, and the one message menu and delete question of the list.
Item {
    id: root

    required property MessagesPanelModel panel
    readonly property alias view: list
    readonly property alias menu: contextMenu
    readonly property bool menuOpen: contextMenu.opened

    signal replyRequested(string messageId)
    signal editRequested(string messageId)
    signal threadRequested(string messageId)

    // Opens the message menu of a row at a point of this item.
    function openMenu(row: int, messageId: string, x: real, y: real, selectedText: string) {
        root.showMenu(row, messageId, x, y, selectedText, "", null)
    }
    // The menu of an attachment: the message's entries with the attachment's own download entry.
    function openAttachmentMenu(row: int, messageId: string, x: real, y: real, downloadLabel: string, download: var) {
        root.showMenu(row, messageId, x, y, "", downloadLabel, download)
    }
    function showMenu(row: int, messageId: string, x: real, y: real, selectedText: string, downloadLabel: string, download: var) {
        if (!root.panel.hover || !root.panel.hover.openMenu(messageId)) return
        contextMenu.row = row
        contextMenu.messageId = messageId
        contextMenu.selectedText = selectedText
        contextMenu.download = download
        contextMenu.entries = root.panel.timeline.menuEntries(row, selectedText, download !== null, downloadLabel)
        contextMenu.anchor = root.mapToItem(contextMenu.parent, x, y)
        contextMenu.open()
    }

    // The quick reaction bar of a message, floating over the bottom centre of `anchor`.
    function openQuickBar(messageId: string, anchor: Item) {
        const area = quickBar.parent
        const p = anchor.mapToItem(area, anchor.width / 2, anchor.height)
        quickBar.showAt(messageId, root.panel.quickBar(messageId, p.x, p.y, area.width, area.height))
    }

    // The model's answer to the last mention tap, read through a plain value.
    property var mentionRequest: ({})
    // A person's profile opens from the model; a group mention shows who it reaches.
    function tapMention(row: int, mentionIndex: int) {
        root.mentionRequest = root.panel.tapMention(row, mentionIndex, root.Window.window ? root.Window.window.width : root.width)
        const request = root.mentionRequest
        switch (request.sheet) {
        case "all": mentionSheet.showAll(request.spaceId); break
        case "online": mentionSheet.showOnline(request.spaceId); break
        case "tag": mentionSheet.showTagMembers(request.tagId, request.title, request.spaceId); break
        default: break
        }
    }

    function openReactionDetails(messageId: string) {
        detailsSheet.openFor(root.panel, messageId)
    }

    function choose(value: string) {
        const id = contextMenu.messageId
        switch (value) {
        case "add_reaction": {
            // From the menu the bar is anchored at the message's row.
            const row = list.itemAtIndex(contextMenu.row)
            if (row) root.openQuickBar(id, row)
            break
        }
        case "view_reactions": root.openReactionDetails(id); break
        case "copy": root.panel.copy(contextMenu.row, contextMenu.selectedText); break
        case "reply": root.replyRequested(id); break
        case "edit": root.editRequested(id); break
        case "create_thread":
        case "open_thread": root.threadRequested(id); break
        case "delete": deleteDialog.messageId = id; deleteDialog.open(); break
        case "download": if (contextMenu.download) contextMenu.download(); break
        default: break
        }
    }

    function reportScroll() {
        if (list.count === 0) return
        const bottom = list.indexAt(list.width / 2, list.contentY + list.height - 2)
        const top = list.indexAt(list.width / 2, list.contentY + 2)
        if (bottom < 0 && top < 0) return
        const first = bottom < 0 ? 0 : bottom
        const last = top < 0 ? list.count - 1 : top
        const visible = []
        for (let i = Math.min(first, last); i <= Math.max(first, last); ++i) visible.push(i)
        if (root.driver) root.driver.onScroll(visible)
    }

    readonly property TimelineListScroller scroller: TimelineListScroller { view: list }
    readonly property MainScreenScroll driver: panel.scroll
    onDriverChanged: if (driver) driver.attachList(scroller)
    Component.onCompleted: if (driver) driver.attachList(scroller)
    Component.onDestruction: if (driver) driver.detachList(scroller)

    // Rows the list pooled for reuse stay built until it next scrolls them back in, so another
    // conversation would keep the last one's rows: once the list has let them go (its count moved
    // after the conversation changed), its pool is emptied.
    readonly property string conversationId: root.panel.timeline.conversationId
    property bool poolStale: false
    onConversationIdChanged: root.poolStale = true
    function emptyPool() {
        list.reuseItems = false
        list.reuseItems = true
    }
    // At the next turn of the event loop, once the list has let the last conversation's rows go.
    Timer {
        id: poolEmptier
        interval: 0
        onTriggered: root.emptyPool()
    }

    ListView {
        id: list
        objectName: "timelineList"
        anchors.fill: parent
        visible: !root.panel.isPending && root.panel.loadError === "" && count > 0
        verticalLayoutDirection: ListView.BottomToTop
        model: root.panel.timeline
        reuseItems: true
        cacheBuffer: 400
        // No current row: the list would keep the newest row built wherever the reader is and slide
        // its default highlight after it, drawing frames while the reader pages through history.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        onContentYChanged: root.reportScroll()
        // The timeline scrolls from the keyboard once it has the focus (a click on it gives it).
        activeFocusOnTab: true
        keyNavigationEnabled: false
        Keys.onPressed: event => {
            if (event.modifiers !== Qt.NoModifier) return
            if (event.key === Qt.Key_End) {
                if (root.driver) root.driver.scrollToBottom(false)
                event.accepted = true
            } else {
                event.accepted = root.scroller.scrollByKey(event.key)
            }
        }
        // Unless the tap itself gave the keyboard elsewhere: a thread strip's tap opens the thread
        // ready to type, and taking the keyboard back after it lost what the user typed next.
        TapHandler {
            property Item focusAtPress: null
            onPressedChanged: if (pressed) focusAtPress = list.Window.activeFocusItem
            onTapped: if (list.Window.activeFocusItem === focusAtPress) list.forceActiveFocus()
        }
        onCountChanged: {
            root.reportScroll()
            if (root.poolStale) {
                root.poolStale = false
                poolEmptier.restart()
            }
        }
        // Not a component of this file: the list could not create one bound to it.
        footer: Qt.createComponent("TimelineLoadingRow.qml")
        onFooterItemChanged: {
            const row = footerItem as TimelineLoadingRow
            if (!row) return
            row.width = Qt.binding(() => list.width)
            row.active = Qt.binding(() => root.panel.hasMore)
            row.seen = Qt.binding(() => row.y + row.height > list.contentY && row.y < list.contentY + list.height)
        }
        delegate: MessageBubble {
            width: ListView.view.width
            panel: root.panel
            viewportTop: list.contentY
            viewportHeight: list.height
            onMenuRequested: (row, messageId, px, py, selected) => {
                const p = mapToItem(root, px, py)
                root.openMenu(row, messageId, p.x, p.y, selected)
            }
            onAttachmentMenuRequested: (row, messageId, px, py, label, download) => {
                const p = mapToItem(root, px, py)
                root.openAttachmentMenu(row, messageId, p.x, p.y, label, download)
            }
            onQuickBarRequested: (messageId, anchor) => root.openQuickBar(messageId, anchor)
            onReactionDetailsRequested: messageId => root.openReactionDetails(messageId)
            onReplyRequested: messageId => root.replyRequested(messageId)
            onThreadRequested: messageId => root.threadRequested(messageId)
            onMentionTapped: (row, mentionIndex) => root.tapMention(row, mentionIndex)
        }
    }

    Text {
        objectName: "pendingChat"
        anchors.centerIn: parent
        visible: root.panel.isPending
        text: "Диалог будет создан после первого сообщения"
        color: Theme.appColors.mutedText
        font.pixelSize: 14
    }
    BusySpinner {
        anchors.centerIn: parent
        visible: !root.panel.isPending && root.panel.isLoading && list.count === 0
        running: visible
    }
    Column {
        objectName: "loadError"
        anchors.centerIn: parent
        visible: !root.panel.isPending && root.panel.loadError !== ""
        spacing: 8
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 48; color: Theme.danger }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Ошибка загрузки сообщений"; color: Theme.scheme.onSurface }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.panel.loadError
            color: Theme.scheme.onSurfaceVariant
            font.pixelSize: 12
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            onClicked: root.panel.retryLoad()
        }
    }
    Text {
        objectName: "emptyHistory"
        anchors.centerIn: parent
        visible: !root.panel.isPending && root.panel.loadError === "" && !root.panel.isLoading && list.count === 0
        text: "Пока нет сообщений. Начните беседу!"
        color: Theme.appColors.mutedText
        font.pixelSize: 14
    }

    // Jump to the newest message.
    AbstractButton {
        objectName: "scrollToBottom"
        visible: root.driver !== null && root.driver.showScrollToBottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 36
        height: 36
        onClicked: if (root.driver) root.driver.scrollToBottom(true)
        background: Rectangle {
            radius: 18
            color: Theme.scheme.surfaceContainerHighest
            border.width: 1
            border.color: Theme.scheme.outlineVariant
        }
        contentItem: MaterialIcon { name: "keyboard_arrow_down"; size: 20; color: Theme.scheme.onSurfaceVariant }
    }

    // Jump to the oldest message that still needs the user's attention (reactions, replies, threads).
    AbstractButton {
        id: attentionButton
        objectName: "attentionButton"
        visible: root.driver !== null && root.panel.attentionCount > 0
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.driver !== null && root.driver.showScrollToBottom ? 60 : 16
        width: 36
        height: 36
        onClicked: if (root.driver) root.driver.goToAttention()
        background: Rectangle { radius: 18; color: Theme.warning }
        contentItem: Text {
            objectName: "attentionCount"
            text: root.panel.attentionBadge
            color: Theme.onAccent
            font.pixelSize: 11
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Popup {
        id: contextMenu
        objectName: "messageMenu"
        property int row: -1
        property string messageId: ""
        property string selectedText: ""
        property var entries: []
        property var download: null
        // Where it was asked for. The place follows the panel's size as bindings: the entries are
        // laid out after they are set, so a height read when opening is the previous menu's (the
        // first menu near the bottom ran out of the window, its last entries out of reach). It moves
        // left and up to keep 8 pixels from the window's edges, never past 8 from the top left.
        property point anchor
        parent: Overlay.overlay
        x: Math.max(8, Math.min(contextMenu.anchor.x, contextMenu.parent.width - contextMenu.width - 8))
        y: Math.max(8, Math.min(contextMenu.anchor.y + 8, contextMenu.parent.height - contextMenu.implicitHeight - 8))
        padding: 0
        topPadding: 4
        bottomPadding: 4
        width: 240
        onClosed: if (root.panel.hover) root.panel.hover.menuClosed()
        background: Rectangle {
            radius: 8
            color: Theme.components.menuPanelBackground
            border.width: 1
            border.color: Theme.components.hairline
        }
        Column {
            Repeater {
                model: contextMenu.entries
                delegate: Item {
                    id: entry
                    required property var modelData
                    width: contextMenu.width
                    height: entry.modelData.divider ? 9 : 32
                    Rectangle {
                        visible: entry.modelData.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.menuDivider
                    }
                    AbstractButton {
                        id: entryButton
                        objectName: "menu_" + entry.modelData.value
                        visible: !entry.modelData.divider
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            const value = entry.modelData.value
                            contextMenu.close()
                            root.choose(value)
                        }
                        background: Rectangle { color: entryButton.hovered ? Theme.hoverOverlay : "transparent" }
                        contentItem: Row {
                            leftPadding: 12
                            spacing: 8
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: entry.modelData.icon
                                size: 16
                                color: Theme.scheme.onSurface
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: contextMenu.width - 100
                                text: entry.modelData.label
                                color: entry.modelData.destructive ? Theme.danger : Theme.scheme.onSurface
                                font.pixelSize: 12
                                font.weight: Font.Medium
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.shortcut
                                color: Theme.grey
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
        }
    }

    QuickReactionBar {
        id: quickBar
        objectName: "quickReactionBar"
        onPicked: key => root.panel.toggleReaction(quickBar.messageId, key)
        onMoreRequested: {
            reactionPicker.messageId = quickBar.messageId
            reactionPicker.open()
        }
    }

    // The full picker behind the bar's "+": its choice is the reaction's key.
    EmojiReactionPickerSheet {
        id: reactionPicker
        property string messageId
        parent: Overlay.overlay
        onSelected: emoji => root.panel.toggleReaction(reactionPicker.messageId, emoji)
    }

    ReactionDetailsSheet { id: detailsSheet }

    MentionMembersSheet { id: mentionSheet; objectName: "mentionMembersSheet" }

    Dialog {
        id: deleteDialog
        objectName: "deleteMessageDialog"
        padding: 20
        property string messageId: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 32)
        modal: true
        title: "Удалить сообщение"
        background: Rectangle { radius: 12; color: Theme.scheme.surface }
        header: AppText { text: deleteDialog.title; textStyle: Theme.displaySmall; padding: 20; bottomPadding: 0 }
        contentItem: AppText { text: "Вы уверены, что хотите удалить это сообщение?"; wrapMode: Text.Wrap }
        footer: AppDialogButtonBox {
            background: null
            Button {
                objectName: "deleteCancel"
                text: "Отмена"
                DialogButtonBox.buttonRole: Dialog.RejectRole
            }
            Button {
                id: confirmDelete
                objectName: "deleteConfirm"
                text: "Удалить"
                contentItem: Text {
                    text: confirmDelete.text
                    color: Theme.danger
                    font.pixelSize: 14
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                DialogButtonBox.buttonRole: Dialog.AcceptRole
            }
        }
        onAccepted: root.panel.deleteMessage(messageId)
    }
}
