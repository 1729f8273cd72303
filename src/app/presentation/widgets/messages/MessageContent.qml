pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A message body from its rendered segments: runs of selectable rich text (escaped and built in
// C++, links only where they may open), code blocks with their language and copy button, quotes.
Column {
    id: root

    property var segments: []
    property bool deleted: false
    // Only the start of a long text is shown; the link below asks for the rest.
    property bool cut: false
    property color textColor: Theme.scheme.onSurface

    // A link or mention in the body was tapped.
    signal linkActivated(string link)
    // A right click on the body's text, with the selection when there is one.
    signal menuRequested(real x, real y, string selectedText)
    signal expandRequested()

    spacing: 6

    Text {
        objectName: "deletedBody"
        visible: root.deleted
        text: "Сообщение удалено"
        font.italic: true
        font.pixelSize: 14
        color: Theme.scheme.onSurfaceVariant
    }

    Repeater {
        model: root.deleted ? [] : root.segments
        delegate: Item {
            id: segment
            required property var modelData
            readonly property string kind: modelData.kind
            width: root.width
            height: kind === "code" ? code.height : (kind === "quote" ? quote.height : inline.height)

            TextEdit {
                id: inline
                objectName: "bodyText"
                visible: segment.kind === "inline"
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                text: segment.kind === "inline" ? segment.modelData.html : ""
                color: root.textColor
                font.pixelSize: 14
                // Each emoji is a picture: far cheaper to lay out than a colour glyph.
                // Only text segments carry emoji: a code block's has no list to pass.
                onTextChanged: if (segment.kind === "inline") MessageTextRules.showEmoji(inline.textDocument, segment.modelData.emoji)
                Component.onCompleted: if (segment.kind === "inline") MessageTextRules.showEmoji(inline.textDocument, segment.modelData.emoji)
                onLinkActivated: link => root.linkActivated(link)
                // Emoji are pictures in the view: the copy key copies them as the emoji they show.
                Keys.onPressed: event => {
                    if (!event.matches(StandardKey.Copy) || inline.selectionStart === inline.selectionEnd) return
                    MessageTextRules.copySelection(inline.textDocument, inline.selectionStart, inline.selectionEnd)
                    event.accepted = true
                }
                HoverHandler { cursorShape: inline.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: (eventPoint, button) => {
                        const p = inline.mapToItem(root, eventPoint.position.x, eventPoint.position.y)
                        root.menuRequested(p.x, p.y, MessageTextRules.selection(inline.textDocument, inline.selectionStart,
                                                                                inline.selectionEnd))
                    }
                }
            }

            Rectangle {
                id: quote
                visible: segment.kind === "quote"
                width: parent.width
                height: segment.kind === "quote" ? quoteText.height + 12 : 0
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
                    text: segment.kind === "quote" ? segment.modelData.html : ""
                    color: Theme.scheme.onSurfaceVariant
                    onTextChanged: if (segment.kind === "quote") MessageTextRules.showEmoji(quoteText.textDocument, segment.modelData.emoji)
                    Component.onCompleted: if (segment.kind === "quote") MessageTextRules.showEmoji(quoteText.textDocument, segment.modelData.emoji)
                    onLinkActivated: link => root.linkActivated(link)
                    Keys.onPressed: event => {
                        if (!event.matches(StandardKey.Copy) || quoteText.selectionStart === quoteText.selectionEnd) return
                        MessageTextRules.copySelection(quoteText.textDocument, quoteText.selectionStart, quoteText.selectionEnd)
                        event.accepted = true
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        gesturePolicy: TapHandler.WithinBounds
                        onTapped: eventPoint => root.openSelectionMenu(quoteText, eventPoint.position)
                    }
                }
            }

            Rectangle {
                id: code
                objectName: "codeBlock"
                visible: segment.kind === "code"
                width: parent.width
                height: segment.kind === "code" ? codeHeader.height + codeText.height + 16 : 0
                radius: 6
                color: Theme.appColors.codeBlockBackground
                border.width: 1
                border.color: Theme.scheme.outline
                clip: true
                Rectangle {
                    id: codeHeader
                    width: parent.width
                    height: 28
                    color: Theme.scheme.surfaceContainerHighest
                    radius: 6
                    Text {
                        objectName: "codeLanguage"
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        textFormat: Text.PlainText
                        text: segment.kind === "code" && segment.modelData.language !== "" ? segment.modelData.language : "code"
                        font.family: "SF Mono"
                        font.pixelSize: 12
                        color: Theme.appColors.mutedText
                    }
                    AbstractButton {
                        id: copyButton
                        objectName: "copyCode"
                        property bool copied: false
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72
                        height: 24
                        onClicked: {
                            codeText.selectAll()
                            codeText.copy()
                            codeText.deselect()
                            copied = true
                            copyReset.restart()
                        }
                        Timer { id: copyReset; interval: 2000; onTriggered: copyButton.copied = false }
                        contentItem: Row {
                            spacing: 4
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: copyButton.copied ? "check" : "content_copy"
                                size: 14
                                color: copyButton.copied ? Theme.success : Theme.appColors.mutedText
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: copyButton.copied ? "Copied!" : "Copy"
                                font.pixelSize: 11
                                color: copyButton.copied ? Theme.success : Theme.appColors.mutedText
                            }
                        }
                        background: Item {}
                    }
                }
                // Code in a named language is shown in the highlighter's light look whatever the theme
                // and is copied with the button only; code without one is plain selectable text.
                readonly property bool hasLanguage: segment.kind === "code" && segment.modelData.language !== ""
                Rectangle {
                    y: codeHeader.height
                    width: parent.width
                    height: parent.height - codeHeader.height
                    visible: code.hasLanguage
                    color: Theme.highlightedCodeBackground
                }
                Flickable {
                    x: 12
                    y: codeHeader.height + 8
                    width: parent.width - 24
                    height: codeText.height
                    contentWidth: codeText.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    TextEdit {
                        id: codeText
                        objectName: "codeText"
                        readOnly: true
                        selectByMouse: !code.hasLanguage
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            enabled: !code.hasLanguage
                            gesturePolicy: TapHandler.WithinBounds
                            onTapped: eventPoint => root.openSelectionMenu(codeText, eventPoint.position)
                        }
                        // Keywords, strings, comments and numbers of a named language in the
                        // highlighter's colours; an unknown language stays as it is.
                        CodeHighlighter {
                            document: code.hasLanguage ? codeText.textDocument : null
                            language: code.hasLanguage ? segment.modelData.language : ""
                            keywordColor: Theme.codeKeyword
                            stringColor: Theme.codeString
                            commentColor: Theme.codeComment
                            numberColor: Theme.codeNumber
                        }
                        textFormat: TextEdit.PlainText
                        text: segment.kind === "code" ? segment.modelData.code : ""
                        font.family: "SF Mono, Consolas, Courier New, monospace"
                        font.pixelSize: 13
                        tabStopDistance: codeMetrics.averageCharacterWidth * 8
                        color: code.hasLanguage ? Theme.highlightedCodeText : Theme.scheme.onSurface
                        FontMetrics { id: codeMetrics; font: codeText.font }
                    }
                }
            }
        }
    }

    // Whether a right click at this point of the body belongs to a quote or plain code, whose menu
    // it opens instead of the message menu.
    function ownsMenuAt(x: real, y: real): bool {
        const item = root.childAt(x, y)
        if (!item) return false
        const segment = Object(item)
        return segment.kind === "quote" || (segment.kind === "code" && segment.modelData.language === "")
    }

    // Quotes and plain code keep a selection menu of their own instead of the message menu. A
    // quote's emoji are pictures in the view: they are copied as the emoji they show. The menu is
    // made when asked for, not with every row.
    function openSelectionMenu(view: Item, at: point) {
        const p = view.mapToItem(root, at.x, at.y)
        const menu = selectionMenuComponent.createObject(root, { view: view }) as AppMenu
        menu.popup(root, p.x, p.y)
    }

    Component {
        id: selectionMenuComponent
        AppMenu {
            id: selectionMenu
            objectName: "selectionMenu"
            property TextEdit view
            width: 180
            onClosed: selectionMenu.destroy()
            AppMenuItem {
                objectName: "selectionCopy"
                text: "Копировать"
                iconName: "content_copy"
                enabled: selectionMenu.view !== null && selectionMenu.view.selectionStart !== selectionMenu.view.selectionEnd
                onTriggered: MessageTextRules.copySelection(selectionMenu.view.textDocument, selectionMenu.view.selectionStart,
                                                            selectionMenu.view.selectionEnd)
            }
            AppMenuItem {
                objectName: "selectionSelectAll"
                text: "Выделить всё"
                iconName: "select_all"
                onTriggered: selectionMenu.view.selectAll()
            }
        }
    }

    Text {
        objectName: "showWholeBody"
        visible: root.cut && !root.deleted
        text: "Показать полностью"
        font.pixelSize: 14
        color: Theme.accent
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: root.expandRequested() }
    }
}
