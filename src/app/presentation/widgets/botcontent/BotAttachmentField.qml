import QtQuick
import Vintorra

// One field of an attachment: a semi-bold title over its value.
Column {
    id: field

    required property var modelData
    property real fieldWidth: 140

    width: field.fieldWidth
    spacing: 2
    Text {
        width: field.width
        textFormat: Text.PlainText
        text: field.modelData.title
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.scheme.onSurface
        wrapMode: Text.Wrap
    }
    BotMarkdownText { width: field.width; text: field.modelData.value; fontSize: 13 }
}
