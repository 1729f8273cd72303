import QtQuick
import Vintorra

// One emoji of a picker's grid: the emoji at size 24 in its square, a light rounded fill under the
// pointer, a hand cursor; a tap runs the cell's action. The emoji is a picture drawn off the UI
// thread (`picture`), so a grid full of colour glyphs never holds the window while it first shows.
Item {
    id: cell
    // The grid's roles.
    required property string emoji
    required property string name
    required property string picture
    signal tapped()

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.components.inputFill
        visible: hover.hovered
    }
    Image {
        objectName: "emojiPicture"
        anchors.centerIn: parent
        // A 32-pixel square holds the glyph at size 24.
        width: Math.min(32, cell.width)
        height: width
        sourceSize.width: Math.ceil(32 * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(32 * Screen.devicePixelRatio)
        source: cell.picture
        asynchronous: true
        smooth: true
        Accessible.name: cell.name
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: cell.tapped() }
}
