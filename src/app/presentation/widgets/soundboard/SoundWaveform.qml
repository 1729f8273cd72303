pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// A picked file's waveform, one bar per value, with the chosen fragment in the primary colour and
// the part beyond the length limit shaded. Without values it draws 48 flat bars. While the fragment
// plays, the bars already heard take the secondary colour and a line marks the playhead.
Item {
    id: root

    property var values: []
    property real durationMs: 1
    property real selectionStart: 0
    property real selectionEnd: 0
    property real limitMs: 0
    property bool previewing: false
    property real previewPositionMs: 0

    readonly property var bars: values.length > 0 ? values : Array(48).fill(0.32)
    readonly property real barWidth: Math.max(2, width / (1.8 * bars.length))
    readonly property real gap: Math.max(1, 0.8 * barWidth)
    readonly property real fragmentStart: Math.max(0, Math.min(durationMs, selectionStart))
    readonly property real fragmentEnd: Math.max(0, Math.min(durationMs, selectionEnd))
    readonly property real playheadAt: Math.max(fragmentStart, Math.min(fragmentEnd, fragmentStart + previewPositionMs))
    readonly property real limitEnd: limitMs > 0 ? Math.min(durationMs, selectionStart + limitMs) : durationMs

    function xOf(t) { return width * Math.max(0, Math.min(1, t / Math.max(1, durationMs))) }

    Rectangle {
        visible: root.limitMs > 0 && root.limitEnd < root.selectionEnd
        x: root.xOf(root.limitEnd)
        width: root.xOf(root.selectionEnd) - x
        height: root.height
        color: Qt.alpha(Theme.scheme.error, 0.16)
    }

    Repeater {
        model: root.bars.length
        delegate: Rectangle {
            required property int index
            readonly property real centre: index * (root.barWidth + root.gap) + root.barWidth / 2
            readonly property real at: centre / Math.max(1, root.width) * root.durationMs
            readonly property bool inside: at >= root.selectionStart && at <= root.selectionEnd
            readonly property bool played: root.previewing && inside && at <= root.playheadAt
            visible: centre <= root.width
            x: centre - root.barWidth / 2
            width: root.barWidth
            height: Math.max(6, Math.max(0.08, Math.min(1, root.bars[index])) * root.height)
            y: (root.height - height) / 2
            radius: width / 2
            color: played ? Theme.scheme.secondary : inside ? Qt.alpha(Theme.scheme.primary, 0.58) : Qt.alpha(Theme.scheme.onSurface, 0.22)
        }
    }

    Rectangle {
        visible: root.limitMs > 0 && root.limitEnd < root.durationMs
        x: root.xOf(root.limitEnd)
        width: 1
        height: root.height
        color: Theme.scheme.outline
    }

    Rectangle {
        objectName: "soundboardPlayhead"
        visible: root.previewing
        x: root.xOf(root.playheadAt) - width / 2
        width: 1.5
        height: root.height
        color: Theme.scheme.onSurface
    }
}
