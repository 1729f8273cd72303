import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// Shows the window's snack bar (SnackBar) at the bottom edge. A lasting message has a close button;
// a titled notice shows its sign and heading above the text on a dark card in either theme.
Item {
    id: root
    // Messages up to this serial are not this host's to show (they belong beneath it).
    property int hidesUpTo: 0
    // Room kept free at the bottom edge for what the page beneath keeps there (a call's controls),
    // so a notice never hides the buttons the user acts on.
    property real clearance: 0
    height: bar.visible ? bar.height + 16 + clearance : 0
    // What a shown notice takes above the clearance: pages that keep something of their own there
    // (a call's tiles with their name chips) make room for it while it shows.
    readonly property real noticeRoom: bar.visible ? bar.height + 16 : 0
    readonly property bool titled: SnackBar.title.length > 0
    readonly property color textColor: root.titled || SnackBar.isError ? Theme.onAccent : Theme.scheme.onInverseSurface

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: SnackBar.shown && SnackBar.serial > root.hidesUpTo
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 + root.clearance
        width: Math.min(root.width - 32, Math.max(320, row.implicitWidth + 32))
        height: row.implicitHeight + 24
        radius: 8
        color: root.titled ? Theme.noticeCard : SnackBar.isError ? Theme.danger : Theme.scheme.inverseSurface

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12
            MaterialIcon {
                objectName: "snackBarIcon"
                visible: root.titled && SnackBar.iconName.length > 0
                name: SnackBar.iconName
                size: 18
                color: Theme.onAccent
                opacity: 0.7
            }
            Column {
                spacing: 2
                Layout.fillWidth: true
                Layout.preferredWidth: Math.max(noticeTitle.implicitWidth, noticeText.implicitWidth)
                Text {
                    id: noticeTitle
                    objectName: "snackBarTitle"
                    visible: root.titled
                    width: parent.width
                    text: SnackBar.title
                    textFormat: Text.PlainText
                    color: Theme.onAccent
                    opacity: 0.7
                    font.pixelSize: Theme.sp(12)
                    wrapMode: Text.Wrap
                }
                Text {
                    id: noticeText
                    objectName: "snackBarText"
                    width: parent.width
                    text: SnackBar.text
                    // Notices carry names and texts of other people and of the service: never markup.
                    textFormat: Text.PlainText
                    color: root.textColor
                    font.pixelSize: Theme.sp(14)
                    font.weight: root.titled ? Font.Medium : Font.Normal
                    wrapMode: Text.Wrap
                }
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
                iconColor: root.textColor
                tip: "Закрыть"
                onClicked: SnackBar.dismiss()
            }
        }
    }
}
