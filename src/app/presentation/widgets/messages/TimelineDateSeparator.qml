import QtQuick
import Vintorra

// The day a row's message was sent, above the row where the day changes: the text between two
// lines. Without a text it takes no space.
Item {
    id: root

    property string text: ""

    visible: root.text !== ""
    // From its own rule, not from `visible`: a list hidden beneath another page would see every
    // row at height 0 and make all of them.
    height: root.text !== "" ? 36 : 0

    Rectangle { x: 16; anchors.verticalCenter: separatorText.verticalCenter; width: separatorText.x - 32; height: 1; color: Theme.components.hairline }
    Text {
        id: separatorText
        objectName: "dateSeparator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 14
        text: root.text
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.3
        color: Theme.components.dateSeparatorText
    }
    Rectangle { anchors.right: parent.right; anchors.rightMargin: 16; anchors.verticalCenter: separatorText.verticalCenter; width: separatorText.x - 32; height: 1; color: Theme.components.hairline }
}
