import QtQuick
import QtQuick.Controls.Basic

// The row above the oldest loaded message while older pages exist: a spinner. Made by the timeline
// as its list's footer, which cannot be a component bound to the timeline's file.
Item {
    property bool active: false

    height: active ? 56 : 0
    BusyIndicator {
        objectName: "olderPagesSpinner"
        anchors.centerIn: parent
        visible: parent.active
        running: visible
        width: 24
        height: 24
    }
}
