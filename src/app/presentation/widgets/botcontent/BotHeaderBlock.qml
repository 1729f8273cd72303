import QtQuick
import Vintorra

BotRichBlock {
    id: block
    implicitHeight: header.implicitHeight
    Text {
        id: header
        width: block.width
        textFormat: Text.PlainText
        text: block.entry.text || ""
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: Theme.scheme.onSurface
        wrapMode: Text.Wrap
    }
}
