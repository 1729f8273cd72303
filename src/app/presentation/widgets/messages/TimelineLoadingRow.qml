import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The row above the oldest loaded message while older pages exist: a spinner, turning only while
// the row lies in the list's viewport (off screen it would keep the window drawing frames at rest).
// Made by the timeline as its list's footer, which cannot be a component bound to the timeline's
// file.
Item {
    id: loadingRow
    property bool active: false
    property bool seen: true

    height: active ? 56 : 0
    BusySpinner {
        objectName: "olderPagesSpinner"
        anchors.centerIn: parent
        visible: loadingRow.active
        running: loadingRow.active && loadingRow.seen
        width: 24
        height: 24
    }
}
