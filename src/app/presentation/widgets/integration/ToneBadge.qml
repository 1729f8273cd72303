import QtQuick
import QtQuick.Layouts
import Vintorra

// A dot and a short text in the colour of a tone ("success", "warning", "danger", "muted").
RowLayout {
    id: badge

    property string text
    property string tone: "muted"
    readonly property color toneColor: badge.tone === "success" ? Theme.success
                                     : badge.tone === "warning" ? Theme.warning
                                     : badge.tone === "danger" ? Theme.danger
                                     : Theme.scheme.onSurfaceVariant

    spacing: 4
    Rectangle { implicitWidth: 8; implicitHeight: 8; radius: 4; color: badge.toneColor }
    AppText { textStyle: Theme.labelMedium; fallbackColor: badge.toneColor; text: badge.text }
}
