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

    // The usual body, one run without markup, links, mentions or emoji, is a plain text until the
    // pointer comes to it, then the rich view in its place (same text, same size) for selection and
    // its menu. A rich view costs many times as much to build, and a list pinned to the newest builds
    // the rows in view anew every frame of a burst; a reused row only sets its text.
    property bool engaged: false
    onSegmentsChanged: engaged = false
    readonly property bool plain: !deleted && !engaged && segments.length === 1 && segments[0].plain !== undefined

    Text {
        objectName: "deletedBody"
        visible: root.deleted
        text: "Сообщение удалено"
        font.italic: true
        font.pixelSize: 14
        color: Theme.scheme.onSurfaceVariant
    }

    Text {
        objectName: "bodyText"
        visible: root.plain
        width: root.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: root.plain ? root.segments[0].plain : ""
        color: root.textColor
        font.pixelSize: root.plain ? root.segments[0].fontSize : 14
        HoverHandler {
            cursorShape: Qt.IBeamCursor
            onHoveredChanged: if (hovered) root.engaged = true
        }
    }

    // Counted rather than handed the list, and never fewer: a row the timeline reuses for another
    // message keeps its segment items and only sets their texts (hiding those it does not need),
    // where a new list, or a plain message between two rich ones, rebuilt every rich view of the row.
    readonly property int segmentsShown: root.deleted || root.plain ? 0 : root.segments.length
    property int segmentSlots: 0
    onSegmentsShownChanged: if (root.segmentsShown > root.segmentSlots) root.segmentSlots = root.segmentsShown
    Component.onCompleted: root.segmentSlots = root.segmentsShown
    Repeater {
        model: root.segmentSlots
        delegate: Item {
            id: segment
            required property int index
            readonly property bool shown: segment.index < root.segmentsShown
            readonly property var modelData: segment.shown ? root.segments[segment.index] : ({})
            readonly property string kind: modelData.kind ?? ""
            visible: segment.shown
            width: root.width
            height: kind === "inline" ? inline.height
                    : kind === "quote" && quote.count > 0 ? quote.itemAt(0).height
                    : kind === "code" && code.count > 0 ? code.itemAt(0).height : 0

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
                // The emoji are drawn by one layer over their places: far cheaper than colour glyphs or pictures.
                // Only text segments carry emoji: a code block's has no list to pass.
                function showEmoji() {
                    if (segment.kind === "inline") MessageTextRules.showEmoji(inline, segment.modelData.emoji)
                    else MessageTextRules.showEmoji(inline, [])
                }
                onTextChanged: inline.showEmoji()
                Component.onCompleted: if (segment.kind === "inline") inline.showEmoji()
                onLinkActivated: link => root.linkActivated(link)
                // Emoji are drawn over invisible places: the copy key copies them as the emoji they show.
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

            // Quotes and code are rare: they are made only for their own segments, so a plain
            // message's row builds none of their parts.
            Repeater {
                id: quote
                model: segment.kind === "quote" ? 1 : 0
                delegate: BlockquoteWidget {
                    width: segment.width
                    html: segment.modelData.html ?? ""
                    emoji: segment.modelData.emoji ?? []
                    onLinkActivated: link => root.linkActivated(link)
                    onSelectionMenuRequested: (view, at) => root.openSelectionMenu(view, at)
                }
            }

            Repeater {
                id: code
                model: segment.kind === "code" ? 1 : 0
                delegate: CodeBlockWidget {
                    width: segment.width
                    code: segment.modelData.code ?? ""
                    language: segment.modelData.language ?? ""
                    onSelectionMenuRequested: (view, at) => root.openSelectionMenu(view, at)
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
    // quote's emoji are drawn over invisible places: they are copied as the emoji they show. The menu is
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
