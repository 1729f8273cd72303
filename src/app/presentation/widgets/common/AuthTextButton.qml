import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A link-like button: underlined label in the accent colour.
AbstractButton {
    id: control
    hoverEnabled: true
    padding: 4
    contentItem: AppText {
        text: control.text
        textStyle: Theme.labelLarge
        fallbackColor: control.enabled ? Theme.accent : Theme.scheme.onSurfaceVariant
        font.underline: true
        horizontalAlignment: Text.AlignHCenter
    }
    background: Item { FocusRing { shown: control.visualFocus; radius: 6 } }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
