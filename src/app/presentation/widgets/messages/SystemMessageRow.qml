import QtQuick
import Vintorra

// A system message: one centred notice with the service's own text, plain. Hidden, it takes no
// space.
Item {
    id: root

    property string text: ""

    height: visible ? systemRow.height + 12 : 0

    Row {
        id: systemRow
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        spacing: 6
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "info_outline"; size: 14; color: Theme.appColors.mutedText }
        Text {
            objectName: "systemText"
            width: Math.min(implicitWidth, root.width - 64)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: root.text
            font.pixelSize: 12
            color: Theme.appColors.mutedText
        }
    }
}
