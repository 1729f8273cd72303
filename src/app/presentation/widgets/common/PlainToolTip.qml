import QtQuick
import QtQuick.Controls.Basic

// A tooltip that draws its text as it is. The style's own tooltip guesses rich text, so a name
// such as "<img src=…>" from another member would be drawn as markup and its picture fetched;
// whatever comes from outside goes through this one instead.
ToolTip {
    id: tip
    contentItem: Text {
        objectName: "plainToolTipText"
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
