import QtQuick
import Vintorra

// One emoji of a picker's grid: the emoji at size 24 in its square, a light rounded fill under the
// pointer, a hand cursor; a tap runs the cell's action.
Item {
    id: cell
    // The grid's roles.
    required property string emoji
    required property string name
    signal tapped()

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.components.inputFill
        visible: hover.hovered
    }
    Text {
        anchors.centerIn: parent
        text: cell.emoji
        textFormat: Text.PlainText
        font.family: "Noto Color Emoji"
        font.pixelSize: 24
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: cell.tapped() }
}
