pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One row of the timeline: the date separator and unread line above it when they apply, then a
// system notice or the message with its avatar, header, reply preview and body, tinted as the
// timeline model says, and the hover toolbar while the pointer is on it. Texts other people wrote
// (names, reply previews, system rows) are plain text; only the body is rich text, built escaped.
Item {
    id: root

    required property int index
    required property string messageId
    required property string authorId
    required property string authorShownName
    required property string authorAvatarUrl
    required property bool isDeleted
    required property bool isSystem
    required property string systemText
    required property bool grouped
    required property string dateSeparator
    required property bool unreadBaseline
    required property bool isOwn
    required property string tint
    required property bool replyShown
    required property string replyId
    required property string replyAuthor
    required property string replyText
    required property bool replyDeleted
    required property var segments
    required property string timeText
    required property string delivery
    required property var actions
    required property bool mentionsMe
    required property bool isAttention
    required property int threadReplyCount
    required property string threadLabel
    required property var reactionChips
    required property int reactionSkeletons
    required property var memes
    required property var editedAt
    required property var attachmentGroups
    required property var authorLabels
    required property var severity
    required property var threadStrip

    required property MessagesPanelModel panel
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

        // Date separator.
        Item {
            visible: root.dateSeparator !== ""
            width: parent.width
            height: visible ? 36 : 0
            Rectangle { x: 16; anchors.verticalCenter: separatorText.verticalCenter; width: separatorText.x - 32; height: 1; color: Theme.components.hairline }
            Text {
                id: separatorText
                objectName: "dateSeparator"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 14
                text: root.dateSeparator
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 1.3
                color: Theme.components.dateSeparatorText
            }
            Rectangle { anchors.right: parent.right; anchors.rightMargin: 16; anchors.verticalCenter: separatorText.verticalCenter; width: separatorText.x - 32; height: 1; color: Theme.components.hairline }
        }

        // Unread line.
        Item {
            objectName: "unreadBaseline"
            visible: root.unreadBaseline
            width: parent.width
            height: visible ? 28 : 0
            Rectangle { x: 16; anchors.verticalCenter: pill.verticalCenter; width: pill.x - 24; height: 1; color: Qt.alpha(Theme.deepAccent, 0x99 / 255) }
            Rectangle {
                id: pill
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 8
                width: pillText.width + 16
                height: pillText.height + 4
                radius: 4
                color: Theme.deepAccent
                Text { id: pillText; anchors.centerIn: parent; text: "НЕПРОЧИТАННОЕ"; color: Theme.onAccent; font.pixelSize: 10; font.bold: true; font.letterSpacing: 1.0 }
            }
        }

        // System notice.
        Item {
            visible: root.isSystem
            width: parent.width
            height: visible ? systemRow.height + 12 : 0
            Row {
                id: systemRow
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                spacing: 6
                MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "info_outline"; size: 14; color: Theme.appColors.mutedText }
                Text {
                    objectName: "systemText"
                    width: Math.min(implicitWidth, root.width - 64)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: root.systemText
                    font.pixelSize: 12
                    color: Theme.appColors.mutedText
                }
            }
        }

        // The message.
        Rectangle {
            id: row
            objectName: "messageRow"
            visible: !root.isSystem
            width: parent.width
            height: visible ? body.height + (root.grouped ? 4 : 20) : 0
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
                onTapped: (eventPoint, button) => root.menuRequested(root.index, root.messageId, eventPoint.position.x,
                                                                      row.y + eventPoint.position.y, "")
            }

            UserAvatar {
                objectName: "authorAvatar"
                visible: !root.grouped
                x: 16
                y: 16
                size: 32
                url: root.authorAvatarUrl
                name: root.authorShownName
                seedId: root.authorId
                HoverHandler { enabled: root.actions.authorTap; cursorShape: Qt.PointingHandCursor }
                TapHandler { enabled: root.actions.authorTap; onTapped: root.panel.openAuthor(root.index, root.Window.width) }
            }
            Text {
                visible: root.grouped && root.hovered
                x: 8
                y: 4
                width: 40
                horizontalAlignment: Text.AlignRight
                text: root.timeText
                font.pixelSize: 11
                color: Theme.messageTime
            }

            Column {
                id: body
                x: 64
                y: root.grouped ? 2 : 16
                width: parent.width - 80
                spacing: 2

                // Reply preview: the answered message's source text, never rendered.
                Rectangle {
                    objectName: "replyPreview"
                    visible: root.replyShown
                    width: Math.min(parent.width, 480)
                    height: visible ? replyColumn.height + 8 : 0
                    radius: 4
                    color: Theme.appColors.secondaryBackground
                    Rectangle { width: 3; height: parent.height; color: Theme.scheme.onSurfaceVariant }
                    Column {
                        id: replyColumn
                        x: 11
                        y: 4
                        width: parent.width - 19
                        spacing: 2
                        Row {
                            spacing: 4
                            MaterialIcon { name: "reply"; size: 14; color: Theme.scheme.onSurfaceVariant }
                            Text {
                                width: replyColumn.width - 18
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                text: "Reply to " + root.replyAuthor
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                        Text {
                            width: replyColumn.width
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: root.replyDeleted ? "Сообщение удалено" : root.replyText
                            font.italic: root.replyDeleted
                            font.pixelSize: 12
                            color: root.replyDeleted ? Theme.appColors.mutedText : Theme.scheme.onSurfaceVariant
                        }
                    }
                    TapHandler {
                        enabled: root.actions.replyTap
                        onTapped: if (root.panel.scroll) root.panel.scroll.goToMessage(root.replyId)
                    }
                }

                // Header line.
                Row {
                    visible: !root.grouped
                    spacing: 8
                    Text {
                        objectName: "authorName"
                        width: Math.min(implicitWidth, body.width - 160)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: root.authorShownName
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.scheme.onSurface
                        HoverHandler { enabled: root.actions.authorTap; cursorShape: Qt.PointingHandCursor }
                        TapHandler { enabled: root.actions.authorTap; onTapped: root.panel.openAuthor(root.index, root.Window.width) }
                    }
                    // "Гость", "Webhook", "Бот".
                    Repeater {
                        model: root.authorLabels
                        delegate: Rectangle {
                            id: label
                            required property string modelData
                            objectName: "authorLabel"
                            property alias text: labelText.text
                            anchors.verticalCenter: parent.verticalCenter
                            width: labelText.implicitWidth + 8
                            height: labelText.implicitHeight + 2
                            radius: 4
                            color: Qt.alpha(Theme.accent, 0x26 / 255)
                            Text {
                                id: labelText
                                anchors.centerIn: parent
                                text: label.modelData
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: Theme.accent
                            }
                        }
                    }
                    // A bot's severity.
                    Rectangle {
                        id: severityBadge
                        objectName: "severityBadge"
                        readonly property color tone: root.severity.critical ? Theme.danger : Theme.scheme.onSurfaceVariant
                        property alias text: severityText.text
                        visible: root.severity.text !== undefined
                        anchors.verticalCenter: parent.verticalCenter
                        width: severityRow.implicitWidth + 8
                        height: severityRow.implicitHeight + 2
                        radius: 4
                        color: Qt.alpha(tone, 0.15)
                        Row {
                            id: severityRow
                            anchors.centerIn: parent
                            spacing: 2
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: root.severity.icon ?? ""
                                size: 10
                                color: severityBadge.tone
                            }
                            Text {
                                id: severityText
                                text: root.severity.text ?? ""
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: severityBadge.tone
                            }
                        }
                    }
                    Text {
                        visible: root.editedAt !== undefined && root.editedAt !== null && !isNaN(root.editedAt)
                        anchors.baseline: parent.children[0].baseline
                        text: "ред."
                        font.italic: true
                        font.pixelSize: 11
                        color: Theme.scheme.onSurfaceVariant
                    }
                    MaterialIcon {
                        objectName: "deliveryMark"
                        visible: root.delivery !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        size: 14
                        name: root.delivery === "pending" ? "schedule"
                            : root.delivery === "read" ? "done_all"
                            : root.delivery === "failed" ? "error_outline" : "done"
                        color: root.delivery === "failed" ? Theme.danger
                             : root.delivery === "pending" ? Theme.scheme.onSurfaceVariant : Theme.deepAccent
                        TapHandler {
                            enabled: root.actions.retry
                            onTapped: root.panel.retryMessage(root.messageId)
                        }
                    }
                    Text {
                        anchors.baseline: parent.children[0].baseline
                        text: root.timeText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.messageTime
                    }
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
                    width: parent.width
                    segments: root.segments
                    deleted: root.isDeleted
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

                // GIFs and stickers, each within its box.
                Column {
                    objectName: "messageMemes"
                    visible: !root.isDeleted && root.memes.length > 0
                    spacing: 4
                    Repeater {
                        model: root.isDeleted ? [] : root.memes
                        delegate: MemeAttachmentView {
                            id: memeView
                            required property var modelData
                            meme: modelData
                            availableWidth: body.width
                            onMenuRequested: (x, y, label, download) => root.requestAttachmentMenu(memeView, x, y, label, download)
                        }
                    }
                }

                // Reactions: chips, the add button, or placeholders while counted reactions load.
                ReactionChipsRow {
                    objectName: "reactionChips"
                    visible: !root.isDeleted && (root.reactionChips.length > 0 || root.reactionSkeletons > 0)
                    width: parent.width
                    chips: root.isDeleted ? [] : root.reactionChips
                    skeletons: root.isDeleted ? 0 : root.reactionSkeletons
                    canAdd: root.actions.toggleReaction
                    canShowDetails: true
                    onReactionTapped: key => root.panel.toggleReaction(root.messageId, key)
                    onDetailsRequested: root.reactionDetailsRequested(root.messageId)
                    onAddRequested: anchor => root.quickBarRequested(root.messageId, anchor)
                }

                // Thread summary: who took part, how many replies, what is new and how long ago.
                Item {
                    id: threadStrip
                    objectName: "threadSummary"
                    visible: root.threadReplyCount > 0 && root.threadStrip.countLabel !== undefined
                    width: stripRow.implicitWidth + 12
                    height: visible ? 28 : 0
                    ToolTip.visible: stripHover.hovered
                    ToolTip.delay: 500
                    ToolTip.text: "Открыть тред"
                    HoverHandler { id: stripHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: if (root.actions.thread) root.threadRequested(root.messageId) }
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: stripHover.hovered ? Qt.alpha(Theme.deepAccent, 0x14 / 255) : "transparent"
                        Behavior on color { ColorAnimation { duration: 100 } }
                    }
                        Row {
                            id: stripRow
                            x: 6
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Item {
                                anchors.verticalCenter: parent.verticalCenter
                                width: root.threadStrip.lastAuthorId ? 34 : 20
                                height: 20
                                UserAvatar {
                                    size: 20
                                    url: root.authorAvatarUrl
                                    name: root.authorShownName
                                    seedId: root.authorId
                                }
                                UserAvatar {
                                    objectName: "threadLastAuthor"
                                    visible: !!root.threadStrip.lastAuthorId
                                    x: 14
                                    size: 20
                                    url: root.threadStrip.lastAuthorAvatarUrl ?? ""
                                    name: root.threadStrip.lastAuthorName ?? ""
                                    seedId: root.threadStrip.lastAuthorId ?? ""
                                }
                            }
                            Rectangle {
                                objectName: "threadNewsDot"
                                visible: !!root.threadStrip.news
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6
                                height: 6
                                radius: 3
                                color: Theme.deepAccent
                            }
                            Text {
                                objectName: "threadCount"
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.threadStrip.countLabel ?? ""
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.deepAccent
                            }
                            Text {
                                objectName: "threadNew"
                                visible: text !== ""
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.threadStrip.newLabel ? "· " + root.threadStrip.newLabel : ""
                                font.pixelSize: 12
                                color: Theme.deepAccent
                            }
                            Text {
                                objectName: "threadTime"
                                visible: text !== ""
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.threadStrip.timeLabel ? "· " + root.threadStrip.timeLabel : ""
                                font.pixelSize: 12
                                color: Theme.grey
                            }
                        }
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
                // 6 pixels above the row, kept inside the list when the row is its topmost.
                y: Math.max(-6 - 32, root.viewportTop - root.y - row.y)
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
