import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A button of the image viewer's bars: a white icon on a dark rounded box, dimmed and deaf while
// disabled, its tooltip on hover.
Item {
    id: root

    property string icon
    property string tooltip
    property bool active: true
    signal tapped()

    implicitWidth: 42
    implicitHeight: 42

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.alpha(Theme.mediaBackdrop, 0.45)
    }
    MaterialIcon {
        anchors.centerIn: parent
        name: root.icon
        size: 22
        color: root.active ? Theme.onMedia : Qt.alpha(Theme.onMedia, 0.38)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.active) root.tapped()
    }
    ToolTip.visible: area.containsMouse && root.tooltip !== ""
    ToolTip.text: root.tooltip
    ToolTip.delay: 500
}
