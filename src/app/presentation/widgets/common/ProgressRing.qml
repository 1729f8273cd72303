import QtQuick
import Vintorra

// A ring filled to a known share of a transfer over media; without a known share (below or at 0)
// the house spinner turns in its place.
Item {
    id: root

    property real progress: -1
    property real lineWidth: 3

    readonly property bool determinate: root.progress > 0

    BusySpinner {
        anchors.fill: parent
        padding: 0
        visible: !root.determinate
        running: visible
        palette.dark: Qt.alpha(Theme.onMedia, 0.54)
    }
    Canvas {
        id: ring
        anchors.fill: parent
        visible: root.determinate
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = width / 2 - root.lineWidth / 2 - 0.5
            ctx.lineWidth = root.lineWidth
            ctx.strokeStyle = Qt.alpha(Theme.onMedia, 0.24)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = Qt.alpha(Theme.onMedia, 0.7)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.min(1, root.progress))
            ctx.stroke()
        }
        Connections {
            target: root
            function onProgressChanged() { ring.requestPaint() }
        }
    }
}
