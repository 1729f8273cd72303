import QtQuick
import QtQuick.Layouts
import Vintorra

// The inline error box of forms: an error icon and the message, in red on a pale red box. The
// 16 px space below belongs to the banner.
Item {
    id: root
    property string message

    implicitWidth: 320
    implicitHeight: box.height + 16

    Rectangle {
        id: box
        width: root.width
        height: row.implicitHeight + 32
        radius: 8
        color: Qt.alpha(Theme.danger, 0.1)
        border.width: 1
        border.color: Theme.danger

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 16
            spacing: 16
            MaterialIcon {
                name: "error_outline"
                color: Theme.danger
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                objectName: "errorMessageText"
                text: root.message
                color: Theme.danger
                font.pixelSize: Theme.sp(14)
                lineHeightMode: Text.FixedHeight
                lineHeight: Math.round(font.pixelSize * 1.4)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
