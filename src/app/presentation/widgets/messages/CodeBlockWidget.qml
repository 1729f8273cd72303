import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A fenced code block in a message or in a bot's text: its language in the header with a copy
// button, the code scrolled sideways rather than wrapped.
Rectangle {
    id: root

    property string code
    // Empty when the block named none.
    property string language

    // A right click on plain code: the owner opens the selection menu for this view.
    signal selectionMenuRequested(Item view, point at)

    // Code in a named language is shown in the highlighter's light look whatever the theme and is
    // copied with the button only; code without one is plain selectable text.
    readonly property bool hasLanguage: root.language !== ""

    objectName: "codeBlock"
    height: codeHeader.height + codeText.height + 16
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
            text: root.hasLanguage ? root.language : "code"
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
    Rectangle {
        y: codeHeader.height
        width: parent.width
        height: parent.height - codeHeader.height
        visible: root.hasLanguage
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
            selectByMouse: !root.hasLanguage
            TapHandler {
                acceptedButtons: Qt.RightButton
                enabled: !root.hasLanguage
                gesturePolicy: TapHandler.WithinBounds
                onTapped: eventPoint => root.selectionMenuRequested(codeText, eventPoint.position)
            }
            // Keywords, strings, comments and numbers of a named language in the highlighter's
            // colours; an unknown language stays as it is.
            CodeHighlighter {
                document: root.hasLanguage ? codeText.textDocument : null
                language: root.language
                keywordColor: Theme.codeKeyword
                stringColor: Theme.codeString
                commentColor: Theme.codeComment
                numberColor: Theme.codeNumber
            }
            textFormat: TextEdit.PlainText
            text: root.code
            font.family: "SF Mono, Consolas, Courier New, monospace"
            font.pixelSize: 13
            tabStopDistance: codeMetrics.averageCharacterWidth * 8
            color: root.hasLanguage ? Theme.highlightedCodeText : Theme.scheme.onSurface
            FontMetrics { id: codeMetrics; font: codeText.font }
        }
    }
}
