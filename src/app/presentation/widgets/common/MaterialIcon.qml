import QtQuick
import Vintorra

// An icon of the Material Icons font, by its ligature name ("login", "visibility_off", …).
Text {
    property string name
    property int size: 20

    text: name
    font.family: "Material Icons"
    font.pixelSize: size
    color: Theme.components.icon
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    renderType: Text.QtRendering
}
