pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// A section: its text, a thumbnail at the right, and its fields below.
BotRichBlock {
    id: section

    readonly property bool hasImage: (section.entry.image || "") !== ""

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: section.width
        spacing: 4
        Item {
            width: column.width
            height: Math.max(sectionText.visible ? sectionText.height : 0, thumb.visible ? 64 : 0)
            visible: height > 0
            BotMarkdownText {
                id: sectionText
                width: column.width - (thumb.visible ? 72 : 0)
                visible: (section.entry.text || "") !== ""
                text: section.entry.text || ""
            }
            Image {
                id: thumb
                x: column.width - 64
                width: 64
                height: 64
                visible: section.hasImage && thumb.status !== Image.Error
                source: section.hasImage ? NetworkImages.source(section.entry.image) : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                clip: true
            }
        }
        Flow {
            width: column.width
            visible: (section.entry.fields || []).length > 0
            spacing: 16
            Repeater {
                model: section.entry.fields || []
                delegate: BotMarkdownText {
                    required property var modelData
                    width: 140
                    text: modelData
                }
            }
        }
    }
}
