pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// What a bot message's metadata shows when it is neither a poll nor interactive blocks: the status
// chip of an agent run, or rich content (attachment cards, blocks, link buttons, files) clipped at
// 400 pixels behind "Показать полностью". Every text goes through the bot Markdown view and every
// address opens only on the web (`BotContentRules`).
BotContentView {
    id: root

    readonly property var content: root.part.content || ({})
    readonly property bool isAgentRun: root.content.type === "agentRun"
    // Set once by the link; lives as long as this view.
    property bool expanded: false
    readonly property real clipHeight: 400
    readonly property bool clipped: !root.isAgentRun && !root.expanded && children_.implicitHeight > root.clipHeight

    objectName: "botRichContent"
    implicitHeight: root.isAgentRun ? chipSlot.height + 4
                                    : 8 + clipBox.height + (root.clipped ? moreLink.implicitHeight + 4 : 0)

    Item {
        id: chipSlot
        visible: root.isAgentRun
        y: 4
        width: root.width
        height: root.isAgentRun ? chipLoader.height : 0
        AgentRunChip {
            id: chipLoader
            visible: root.isAgentRun
            run: root.isAgentRun ? root.content : ({})
        }
    }

    Item {
        id: clipBox
        visible: !root.isAgentRun
        y: 8
        width: root.width
        height: root.isAgentRun ? 0 : (root.expanded ? children_.implicitHeight : Math.min(children_.implicitHeight, root.clipHeight))
        clip: true

        Column {
            id: children_
            objectName: "botRichChildren"
            width: parent.width
            spacing: 8
            Repeater {
                model: root.isAgentRun ? [] : (root.content.children || [])
                delegate: Loader {
                    id: child
                    required property var modelData
                    width: children_.width
                    // Each kind of child is a view of its own, loaded by address (a relative one is taken
                    // from this file's folder).
                    source: ({ attachment: "BotAttachmentCard.qml", header: "BotHeaderBlock.qml",
                               section: "BotSectionBlock.qml", divider: "BotDividerBlock.qml",
                               context: "BotContextBlock.qml", image: "BotImageBlock.qml",
                               actions: "BotLinkButtons.qml", links: "BotLinkButtons.qml",
                               files: "BotFileList.qml" })[child.modelData.type] || ""
                    onLoaded: {
                        const block = child.item as BotRichBlock
                        if (block) block.entry = Qt.binding(() => child.modelData)
                    }
                }
            }
        }
    }

    Text {
        id: moreLink
        objectName: "botRichShowAll"
        visible: root.clipped
        y: clipBox.y + clipBox.height + 4
        text: "Показать полностью"
        font.pixelSize: 13
        color: Theme.accent
        TapHandler { onTapped: root.expanded = true }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
