pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// One row of the timeline: the date separator and unread line above it when they apply, then a
// system notice or the message, tinted as the timeline model says, with the hover toolbar while
// the pointer is on it. The message is a frame (avatar, hover, menu) around one part per kind of
// content, each over its own value of the row: header line, reply preview, attachments, text,
// GIFs and stickers, the bot content place, reactions and the thread strip. Texts other people
// wrote (names, reply previews, system rows) are plain text; only the text is rich, built escaped.
Item {
    id: root

    required property int index
    required property string messageId
    required property bool isSystem
    required property bool isDeleted
    // Where the row stands in the list.
    required property bool grouped
    required property string dateSeparator
    required property bool unreadBaseline
    required property string tint
    required property bool mentionsMe
    required property bool isAttention
    required property var actions
    // The content, one value per kind.
    required property messageHeaderContent header
    required property replyPreviewContent reply
    required property var segments
    required property bool bodyCut
    required property var attachmentGroups
    required property var memes
    required property var botContent
    required property reactionChipsContent reactionChips
    required property threadStripContent threadStrip
    required property string systemText
    required property string systemType

    required property MessagesPanelModel panel
    // The rows this one is drawn from (a thread's root comes from a list of its own).
    property TimelineModel timeline: panel.timeline
    property real viewportTop: 0
    property real viewportHeight: 0

    signal menuRequested(int row, string messageId, real x, real y, string selectedText)
    signal attachmentMenuRequested(int row, string messageId, real x, real y, string downloadLabel, var download)
    // The quick reaction bar, anchored at the bottom centre of `anchor`.
    signal quickBarRequested(string messageId, Item anchor)
    signal reactionDetailsRequested(string messageId)
    // A mention in the body, by its index among the message's mentions.
    signal mentionTapped(int row, int mentionIndex)
    signal threadRequested(string messageId)
    signal replyRequested(string messageId)

    // An attachment's right click or long press (at a point of `from`): the message's menu, with the
    // attachment's save among its entries, where the message has a menu at all.
    function requestAttachmentMenu(from: Item, x: real, y: real, label: string, download: var) {
        if (!root.actions.menu) return
        const p = from.mapToItem(root, x, y)
        root.attachmentMenuRequested(root.index, root.messageId, p.x, p.y, label, download)
    }

    // A row shown on its own (a thread's root): it takes no hover, so no toolbar.
    property bool standalone: false
    readonly property bool hovered: !standalone && panel.hover !== null && panel.hover.hoveredId === messageId
    // Only rows that report their visibility follow the viewport.
    readonly property bool watched: mentionsMe || isAttention
    readonly property real visibleFraction: watched && height > 0
        ? Math.max(0, Math.min(y + height, viewportTop + viewportHeight) - Math.max(y, viewportTop)) / height : 0
    property real lastFraction: 0
    onVisibleFractionChanged: {
        if (!watched) return
        panel.reportVisibility(index, lastFraction, visibleFraction)
        lastFraction = visibleFraction
    }

    // The pointer is on the row or on its toolbar. Both report within one pointer move (the toolbar
    // first, then the row it left), so only their union tells the list when the pointer came or went.
    readonly property bool pointerInside: rowHover.hovered || (toolbarSlot.visible && toolbarHover.hovered)
    onPointerInsideChanged: if (panel.hover) pointerInside ? panel.hover.enter(messageId) : panel.hover.exit(messageId)

    height: column.height
    // The hovered row's toolbar reaches over the older row above it, which the list may have made
    // later: raised, the row is the first the pointer meets there.
    z: hovered ? 1 : 0

    Column {
        id: column
        width: parent.width

        TimelineDateSeparator {
            width: parent.width
            text: root.dateSeparator
        }

        UnreadBaselineLine {
            objectName: "unreadBaseline"
            visible: root.unreadBaseline
            width: parent.width
        }

        // Made only for a system row: every other row would set its texts each time the list reuses it.
        Repeater {
            model: root.isSystem ? 1 : 0
            delegate: SystemMessageRow {
                width: column.width
                text: root.systemText
                systemType: root.systemType
                threadStrip: root.threadStrip
                canOpenThread: root.actions.thread === true
                panel: root.panel
                onThreadRequested: root.threadRequested(root.messageId)
            }
        }

        // The message.
        Rectangle {
            id: row
            objectName: "messageRow"
            visible: !root.isSystem
            width: parent.width
            // Not from `visible`: under a hidden page every row would be 0 high, and the list
            // would make all of its rows at once.
            height: !root.isSystem ? body.height + (root.grouped ? 4 : 20) : 0
            color: root.tint === "highlight" ? Qt.alpha(Theme.accent, 0x1A / 255)
                 : root.tint === "attention" ? Qt.alpha(Theme.warning, 0x14 / 255)
                 : root.tint === "mention" ? Qt.alpha(Theme.deepAccent, 0x0F / 255)
                 : (root.hovered ? Theme.hoverOverlay : "transparent")
            border.width: root.tint === "highlight" ? 2 : 0
            border.color: Qt.alpha(Theme.accent, 0x4D / 255)
            Rectangle {
                visible: root.tint === "attention" || root.tint === "mention"
                width: root.tint === "attention" ? 3 : 2
                height: parent.height
                color: root.tint === "attention" ? Theme.warning : Theme.deepAccent
            }

            HoverHandler {
                id: rowHover
                enabled: !root.standalone
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                enabled: root.actions.menu
                onTapped: (eventPoint, button) => {
                    const inBody = row.mapToItem(content, eventPoint.position.x, eventPoint.position.y)
                    if (content.visible && content.ownsMenuAt(inBody.x, inBody.y)) return
                    root.menuRequested(root.index, root.messageId, eventPoint.position.x, row.y + eventPoint.position.y, "")
                }
            }

            UserAvatar {
                objectName: "authorAvatar"
                visible: !root.grouped
                x: 16
                y: 16
                size: 32
                url: root.header.avatarUrl
                name: root.header.authorName
                seedId: root.header.authorId
                neutral: root.header.authorDeleted
                HoverHandler { enabled: root.actions.authorTap; cursorShape: Qt.PointingHandCursor }
                TapHandler { enabled: root.actions.authorTap; onTapped: root.panel.openAuthor(root.index, root.Window.width) }
            }
            Text {
                visible: root.grouped && root.hovered
                x: 8
                y: 4
                width: 40
                horizontalAlignment: Text.AlignRight
                text: root.header.time
                font.pixelSize: 11
                color: Theme.messageTime
            }

            Column {
                id: body
                x: 64
                y: root.grouped ? 2 : 16
                width: parent.width - 80
                spacing: 2

                ReplyPreview {
                    width: Math.min(parent.width, 480)
                    reply: root.reply
                    tappable: root.actions.replyTap
                    onTapped: if (root.panel.scroll) root.panel.scroll.goToMessage(root.reply.messageId)
                }

                MessageHeaderLine {
                    visible: !root.grouped
                    header: root.header
                    availableWidth: body.width
                    authorTappable: root.actions.authorTap
                    retryable: root.actions.retry
                    onAuthorTapped: root.panel.openAuthor(root.index, root.Window.width)
                    onRetryRequested: root.panel.retryMessage(root.messageId)
                }

                MessageAttachmentsView {
                    id: attachments
                    objectName: "attachments"
                    groups: root.attachmentGroups
                    offeredWidth: parent.width
                    onMenuRequested: (x, y, label, download) => root.requestAttachmentMenu(attachments, x, y, label, download)
                    onImageOpened: index => ImageViewer.showFromTimeline(root.panel.timeline, root.messageId, index)
                }

                MessageContent {
                    id: content
                    width: parent.width
                    segments: root.segments
                    cut: root.bodyCut
                    deleted: root.isDeleted
                    onExpandRequested: root.timeline.expandBody(root.messageId)
                    onLinkActivated: link => {
                        if (link.startsWith("mention:")) {
                            if (root.actions.mentionTap) root.mentionTapped(root.index, parseInt(link.substring(8)))
                        } else {
                            root.panel.activateLink(link)
                        }
                    }
                    onMenuRequested: (x, y, selected) => {
                        if (!root.actions.menu) return
                        const p = mapToItem(root, x, y)
                        root.menuRequested(root.index, root.messageId, p.x, p.y, selected)
                    }
                }

                MessageMemesView {
                    memes: root.isDeleted ? [] : root.memes
                    availableWidth: body.width
                    onMenuRequested: (from, x, y, label, download) => root.requestAttachmentMenu(from, x, y, label, download)
                }

                BotContentPlace {
                    width: parent.width
                    parts: root.botContent
                    messageId: root.messageId
                }

                // Reactions: chips, the add button, or placeholders while counted reactions load.
                ReactionChipsRow {
                    objectName: "reactionChips"
                    visible: root.reactionChips.shown
                    width: parent.width
                    chips: root.reactionChips.chips
                    skeletons: root.reactionChips.skeletons
                    canAdd: root.actions.toggleReaction
                    canShowDetails: true
                    onReactionTapped: key => root.panel.toggleReaction(root.messageId, key)
                    onDetailsRequested: root.reactionDetailsRequested(root.messageId)
                    onAddRequested: anchor => root.quickBarRequested(root.messageId, anchor)
                }

                ThreadIndicator {
                    strip: root.threadStrip
                    onTapped: if (root.actions.thread) root.threadRequested(root.messageId)
                }
            }

            // Hover toolbar: above the row's top-right corner; never for a deleted message. Its hover
            // area reaches down over the 6-pixel gap to the row, so the pointer going up from the row
            // onto the toolbar never crosses the older row above: that row would take the hover at once
            // and the toolbar would jump to it.
            Item {
                id: toolbarSlot
                visible: toolbarLoader.active
                anchors.right: parent.right
                anchors.rightMargin: 16
                // 6 pixels above the row, kept inside the list when the row is its topmost. Only the
                // shown toolbar follows the viewport: every row re-placing a hidden one cost each
                // scroll step a pass over all rows built.
                y: toolbarLoader.active ? Math.max(-6 - 32, root.viewportTop - root.y - row.y) : -6 - 32
                z: 2
                width: toolbarLoader.width
                height: Math.max(32, -y)
                // Over the older row, the pointer on the toolbar must hover this row alone.
                HoverHandler {
                    id: toolbarHover
                    enabled: !root.standalone
                    blocking: true
                }
                Loader {
                    id: toolbarLoader
                    objectName: "hoverToolbar"
                    active: root.hovered && !root.isDeleted
                    source: "MessageHoverToolbar.qml"
                    onLoaded: {
                        const bar = item as MessageHoverToolbar
                        bar.messageId = root.messageId
                        bar.offerReply = root.actions.reply
                        bar.offerReaction = root.actions.toggleReaction
                        bar.canStartThread = root.actions.canStartThread
                        bar.hasThread = root.actions.hasThread
                        bar.reactionRequested.connect(() => root.quickBarRequested(root.messageId, bar))
                        bar.replyRequested.connect(() => root.replyRequested(root.messageId))
                        bar.threadRequested.connect(() => root.threadRequested(root.messageId))
                        bar.moreRequested.connect((x, y) => {
                            const p = bar.mapToItem(root, x, y)
                            root.menuRequested(root.index, root.messageId, p.x, p.y, "")
                        })
                    }
                }
            }
        }
    }
}
