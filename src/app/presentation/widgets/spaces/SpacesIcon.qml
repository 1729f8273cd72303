import QtQuick

// One glyph of the Material Icons font, by code point.
Text {
    property int glyph: 0xe8b8
    property real size: 18

    text: String.fromCodePoint(glyph)
    font.family: "Material Icons"
    font.pixelSize: size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
