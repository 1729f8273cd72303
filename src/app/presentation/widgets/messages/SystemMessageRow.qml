import QtQuick
import Vintorra

// A system message: one centred notice with the service's own text, plain, after the icon and
// colour of its type; under it the thread summary while its thread has replies, or the way into a
// guest call's chat. Hidden, it takes no space.
Item {
    id: root

    property string text: ""
    property string systemType: ""
    property threadStripContent threadStrip
    // The row may open a thread (not inside a thread's own list).
    property bool canOpenThread: false
    required property MessagesPanelModel panel

    signal threadRequested()

    readonly property var look: root.panel.systemRowLook(root.systemType)
    readonly property bool callChatShown: root.canOpenThread && !root.threadStrip.shown && root.look.opensCallChat

    // Its place in the row's column is the column's to give (a hidden row takes none there); the
    // height itself never follows `visible`, which is false under a hidden page too.
    height: below.y + below.height + 6

    Row {
        id: systemRow
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        spacing: 6
        MaterialIcon {
            objectName: "systemIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: root.look.icon
            size: 14
            color: root.look.tone === "success" ? Theme.success
                 : root.look.tone === "accent" ? Theme.accent
                 : root.look.tone === "danger" ? Theme.danger : Theme.appColors.mutedText
        }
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

    Item {
        id: below
        anchors.horizontalCenter: parent.horizontalCenter
        y: systemRow.y + systemRow.height + (height > 0 ? 4 : 0)
        width: root.threadStrip.shown ? strip.width : callChat.width
        height: root.threadStrip.shown ? strip.height : (root.callChatShown ? callChat.height : 0)

        ThreadIndicator {
            id: strip
            strip: root.threadStrip
            onTapped: if (root.canOpenThread) root.threadRequested()
        }
        Text {
            id: callChat
            objectName: "openCallChat"
            visible: root.callChatShown
            text: "Открыть чат звонка"
            font.pixelSize: 12
            color: Theme.accent
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: root.threadRequested() }
        }
    }
}
