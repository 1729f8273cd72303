import QtQuick
import Vintorra

// One piece of a bot's CommonMark (already converted from mrkdwn), drawn by the message body's own
// Markdown view: escaped rich text, code blocks and quotes. Its links open only on the web.
MessageContent {
    id: root

    property string text: ""
    property real fontSize: 14
    property bool secondary: false

    segments: BotContentRules.segments(root.text, Theme.appColors.inlineCodeBackground, Theme.appColors.inlineCodeText,
                                       Theme.appColors.linkText, root.fontSize)
    textColor: root.secondary ? Theme.appColors.mutedText : Theme.scheme.onSurface
    spacing: 4
    onLinkActivated: link => BotContentRules.openLink(link)
}
