import QtQuick
import Vintorra

// The unread line above the first message the user has not read: a line ending in the
// "НЕПРОЧИТАННОЕ" pill. Hidden, it takes no space in the row's column.
Item {
    height: 28

    Rectangle { x: 16; anchors.verticalCenter: pill.verticalCenter; width: pill.x - 24; height: 1; color: Qt.alpha(Theme.deepAccent, 0x99 / 255) }
    Rectangle {
        id: pill
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 8
        width: pillText.width + 16
        height: pillText.height + 4
        radius: 4
        color: Theme.deepAccent
        Text { id: pillText; anchors.centerIn: parent; text: "НЕПРОЧИТАННОЕ"; color: Theme.onAccent; font.pixelSize: 10; font.bold: true; font.letterSpacing: 1.0 }
    }
}
