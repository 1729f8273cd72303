import QtQuick
import QtQuick.Layouts
import Vintorra

// A full-width hint strip of the sounds panel: an icon before a line of text.
Item {
    id: hint

    property string icon
    property string text

    implicitHeight: visible ? strip.implicitHeight + 8 : 0

    Rectangle {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        implicitHeight: row.implicitHeight + 16
        radius: 8
        color: Theme.scheme.surfaceContainerHigh
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8
            MaterialIcon { name: hint.icon; size: 18; color: Theme.scheme.onSurfaceVariant }
            AppText {
                objectName: "hintText"
                Layout.fillWidth: true
                text: hint.text
                wrapMode: Text.Wrap
                textStyle: Theme.bodySmall
                color: Theme.scheme.onSurface
            }
        }
    }
}
