import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// Shows the window's snack bar (SnackBar) at the bottom edge. A lasting message has a close button.
Item {
    id: root
    // Messages up to this serial are not this host's to show (they belong beneath it).
    property int hidesUpTo: 0
    height: bar.visible ? bar.height + 16 : 0

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: SnackBar.shown && SnackBar.serial > root.hidesUpTo
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(root.width - 32, Math.max(320, row.implicitWidth + 32))
        height: row.implicitHeight + 24
        radius: 8
        color: SnackBar.isError ? Theme.danger : Theme.scheme.inverseSurface

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12
            Text {
                objectName: "snackBarText"
                text: SnackBar.text
                color: SnackBar.isError ? "#FFFFFF" : Theme.scheme.onInverseSurface
                font.pixelSize: Theme.sp(14)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            AuthTextButton {
                visible: SnackBar.actionLabel.length > 0
                text: SnackBar.actionLabel
                onClicked: SnackBar.triggerAction()
            }
            IconButton {
                objectName: "snackBarClose"
                visible: SnackBar.lasting
                iconName: "close"
                iconColor: SnackBar.isError ? "#FFFFFF" : Theme.scheme.onInverseSurface
                tip: "Закрыть"
                onClicked: SnackBar.dismiss()
            }
        }
    }
}
