pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// One line of small pictures and secondary texts.
BotRichBlock {
    id: block

    // Texts share the width the pictures leave: the strip never wraps.
    readonly property var elements: block.entry.elements || []
    readonly property int textCount: block.elements.filter(e => e.image === undefined).length
    readonly property real textWidth: block.textCount === 0 ? 0
        : Math.max(0, block.width - 20 * (block.elements.length - block.textCount) - 4 * block.textCount) / block.textCount

    implicitHeight: line.implicitHeight
    clip: true

    Row {
        id: line
        spacing: 4
        Repeater {
            model: block.elements
            delegate: Item {
                id: element
                required property var modelData
                readonly property bool isPicture: element.modelData.image !== undefined
                width: element.isPicture ? (picture.status === Image.Error ? 0 : 16) : block.textWidth
                height: element.isPicture ? 16 : label.implicitHeight
                Image {
                    id: picture
                    visible: element.isPicture && picture.status !== Image.Error
                    width: 16
                    height: 16
                    source: element.isPicture ? NetworkImages.source(element.modelData.image) : ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                BotMarkdownText {
                    id: label
                    visible: !element.isPicture
                    width: element.width
                    text: element.modelData.text || ""
                    fontSize: 12
                    secondary: true
                }
            }
        }
    }
}
