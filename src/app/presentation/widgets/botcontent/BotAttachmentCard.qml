pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// One attachment in the chat-bot format: pretext above, then a card with a coloured side bar.
BotRichBlock {
    id: card

    objectName: "botAttachment"
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: card.width
        spacing: 4
        BotMarkdownText {
            width: column.width
            visible: (card.entry.pretext || "") !== ""
            text: card.entry.pretext || ""
        }
        Item {
            width: column.width
            height: cardBody.implicitHeight + 16
            Rectangle {
                objectName: "botAttachmentBar"
                width: 3
                height: parent.height
                color: card.entry.color || Theme.accent
            }
            Rectangle {
                x: 3
                width: parent.width - 3
                height: parent.height
                radius: 4
                color: Qt.alpha(Theme.scheme.onSurface, 0.04)
            }
            Column {
                id: cardBody
                x: 11
                y: 8
                width: parent.width - 19
                spacing: 4
                Text {
                    visible: text !== ""
                    width: cardBody.width
                    textFormat: Text.PlainText
                    text: card.entry.authorName || ""
                    font.pixelSize: 12
                    color: Theme.appColors.mutedText
                    elide: Text.ElideRight
                }
                Text {
                    id: title
                    objectName: "botAttachmentTitle"
                    readonly property bool linked: (card.entry.titleLink || "") !== ""
                    visible: text !== ""
                    width: cardBody.width
                    textFormat: Text.PlainText
                    text: card.entry.title || ""
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    font.underline: title.linked
                    color: title.linked ? Theme.accent : Theme.scheme.onSurface
                    wrapMode: Text.Wrap
                    TapHandler { enabled: title.linked; onTapped: BotContentRules.openLink(card.entry.titleLink) }
                    HoverHandler { enabled: title.linked; cursorShape: Qt.PointingHandCursor }
                }
                BotMarkdownText {
                    width: cardBody.width
                    visible: (card.entry.text || "") !== ""
                    text: card.entry.text || ""
                }
                Flow {
                    width: cardBody.width
                    visible: (card.entry.shortFields || []).length > 0
                    spacing: 16
                    Repeater {
                        model: card.entry.shortFields || []
                        delegate: BotAttachmentField { fieldWidth: 140 }
                    }
                }
                Repeater {
                    model: card.entry.longFields || []
                    delegate: BotAttachmentField { fieldWidth: cardBody.width }
                }
                Item { width: 1; height: 4; visible: (card.entry.footer || "") !== "" }
                BotMarkdownText {
                    width: cardBody.width
                    visible: (card.entry.footer || "") !== ""
                    text: card.entry.footer || ""
                    fontSize: 11
                    secondary: true
                }
            }
        }
    }
}
