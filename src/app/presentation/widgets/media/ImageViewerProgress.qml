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

    ProgressRing {
        anchors.fill: parent
        progress: root.progress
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
