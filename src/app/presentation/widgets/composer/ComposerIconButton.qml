import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A small icon button of the composer that never takes the focus from the text field.
Rectangle {
    id: button

    property string icon
    property string tip
    property bool active: false
    signal clicked()

    width: 30
    height: 30
    radius: 6
    color: area.containsMouse ? Theme.hoverOverlay : "transparent"

    MaterialIcon {
        anchors.centerIn: parent
        name: button.icon
        size: 20
        color: button.active ? Theme.accent : Theme.scheme.onSurfaceVariant
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    // Hidden while the button is held open by something it opened (a menu), which it would cover.
    property bool suppressTip: false
    ToolTip.visible: area.containsMouse && tip.length > 0 && !suppressTip
    ToolTip.text: tip
    ToolTip.delay: 400
}
