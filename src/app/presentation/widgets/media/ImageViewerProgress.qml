import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// What a page shows while its picture comes: a spinner without a known progress, else a ring
// filled to the progress with the percentage inside (a ring that only spins at 0).
Item {
    id: root

    property real progress: -1  // below 0: none known

    readonly property bool determinate: root.progress > 0
    implicitWidth: root.progress < 0 ? 32 : 56
    implicitHeight: implicitWidth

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
            const r = width / 2 - 2
            ctx.lineWidth = 3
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
    Text {
        objectName: "progressText"
        anchors.centerIn: parent
        visible: root.determinate
        text: Math.round(root.progress * 100) + "%"
        color: Theme.onMedia
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
}
