import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// An app bar's title in one or two lines, left-aligned, each cut with an ellipsis. The subtitle
// shows only when it is non-empty after trimming; a non-empty tooltip shows on hover.
Column {
    id: root
    property string title
    property string subtitle
    property string tooltip
    property string accessibleLabel: title

    readonly property string trimmedSubtitle: (subtitle || "").trim()
    readonly property string trimmedTooltip: (tooltip || "").trim()

    Accessible.role: Accessible.Heading
    Accessible.name: accessibleLabel

    Text {
        width: root.width
        text: root.title
        color: Theme.components.appBarForeground
        font.pixelSize: Theme.sp(14)
        font.weight: Font.Medium
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.round(font.pixelSize * 1.4)
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        objectName: "appBarSubtitle"
        width: root.width
        visible: root.trimmedSubtitle.length > 0
        text: root.trimmedSubtitle
        color: Theme.appColors.mutedText
        font.pixelSize: Theme.sp(12)
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.round(font.pixelSize * 1.3)
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    HoverHandler { id: hover }
    PlainToolTip {
        visible: hover.hovered && root.trimmedTooltip.length > 0
        text: root.trimmedTooltip
    }
}
