import QtQuick
import Vintorra

// A quote in a message or in a bot's text: a box with a bar on its start side and selectable text.
// Its emoji are drawn over invisible places; the copy key and the selection menu give them back as emoji.
Rectangle {
    id: root

    // The quote's text as escaped rich text, and the emoji drawn over their places in it.
    property string html
    property var emoji: []

    signal linkActivated(string link)
    // A right click on the text: the owner opens the selection menu for this view.
    signal selectionMenuRequested(Item view, point at)

    height: quoteText.height + 12
    color: Theme.appColors.blockquoteBackground
    radius: 2

    Rectangle { width: 3; height: parent.height; color: Theme.appColors.blockquoteBorder }

    TextEdit {
        id: quoteText
        objectName: "quoteText"
        x: 12
        y: 6
        width: parent.width - 20
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.RichText
        text: root.html
        color: Theme.scheme.onSurfaceVariant
        onTextChanged: MessageTextRules.showEmoji(quoteText, root.emoji)
        Component.onCompleted: MessageTextRules.showEmoji(quoteText, root.emoji)
        onLinkActivated: link => root.linkActivated(link)
        Keys.onPressed: event => {
            if (!event.matches(StandardKey.Copy) || quoteText.selectionStart === quoteText.selectionEnd) return
            MessageTextRules.copySelection(quoteText.textDocument, quoteText.selectionStart, quoteText.selectionEnd)
            event.accepted = true
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            gesturePolicy: TapHandler.WithinBounds
            onTapped: eventPoint => root.selectionMenuRequested(quoteText, eventPoint.position)
        }
    }
}
