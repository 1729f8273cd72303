import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One message hit: where and who, the day, the text with the searched words marked, its files, and
// the marker of the current chat. A section title stands above the first card of its section.
Column {
    id: card
    required property int hitIndex
    required property string sectionTitle
    required property string conversationLabel
    required property string author
    required property string dateText
    required property string previewHtml
    required property var attachmentTags
    required property bool inThisChat
    required property bool selected
    signal clicked(int hitIndex)

    spacing: 4
    Text {
        visible: card.sectionTitle.length > 0
        text: card.sectionTitle
        topPadding: 8
        color: Theme.appColors.mutedText
        font.bold: true
        font.pixelSize: 12
    }
    Rectangle {
        id: hitButton
        objectName: "hitCard"
        width: card.width
        implicitHeight: cardColumn.implicitHeight + 16
        radius: 8
        color: card.selected ? Qt.alpha(Theme.accent, 0.1) : (hover.hovered ? Theme.hoverOverlay : "transparent")
        border.width: card.selected ? 1 : 0
        border.color: Theme.accent
        HoverHandler { id: hover }
        TapHandler { onTapped: card.clicked(card.hitIndex) }
        Column {
            id: cardColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 4
            Item {
                width: parent.width
                height: whereText.implicitHeight
                Text {
                    id: whereText
                    width: parent.width - dayText.width - 8
                    text: card.conversationLabel + " • " + card.author
                    elide: Text.ElideRight
                    color: Theme.scheme.onSurface
                    font.bold: true
                    font.pixelSize: 13
                }
                Text { id: dayText; anchors.right: parent.right; text: card.dateText; color: Theme.appColors.mutedText; font.pixelSize: 12 }
            }
            Text {
                objectName: "hitPreview"
                width: parent.width
                text: card.previewHtml
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.scheme.onSurface
                font.pixelSize: 13
            }
            Flow {
                width: parent.width
                spacing: 4
                visible: card.attachmentTags.length > 0
                Repeater {
                    model: card.attachmentTags
                    delegate: Text {
                        required property string modelData
                        text: modelData
                        color: Theme.appColors.mutedText
                        font.pixelSize: 12
                    }
                }
            }
            Text { visible: card.inThisChat; text: "В этом чате"; color: Theme.scheme.primary; font.pixelSize: 11 }
        }
    }
}
