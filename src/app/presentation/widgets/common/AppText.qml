import QtQuick
import Vintorra

// Text in one of the theme's text styles. A style without a colour of its own takes `fallbackColor`.
Text {
    property var textStyle: Theme.bodyLarge
    property color fallbackColor: Theme.scheme.onSurface

    font.pixelSize: textStyle.pixelSize
    font.weight: textStyle.weight
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(font.pixelSize * textStyle.lineHeight)
    verticalAlignment: Text.AlignVCenter
    color: textStyle.hasColor ? textStyle.color : fallbackColor
}
