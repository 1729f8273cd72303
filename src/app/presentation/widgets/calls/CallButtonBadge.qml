import QtQuick
import Vintorra

// The count on a call page's bar button (unread messages of the call's chat), at its top right;
// hidden at 0.
Rectangle {
    id: badge
    property int count: 0
    readonly property string shownText: badgeText.text
    visible: count > 0
    anchors.right: parent.right
    anchors.top: parent.top
    width: Math.max(16, badgeText.implicitWidth + 8)
    height: 16
    radius: 8
    color: Theme.danger
    Text {
        id: badgeText
        anchors.centerIn: parent
        text: badge.count
        font.pixelSize: 10
        font.bold: true
        color: Theme.onAccent
    }
}
