pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The sounds a participant just played, as chips at the top of their tile: emoji and name in a
// pill that rises into place once and vanishes when the holder lets the burst go. Pointer input
// passes through to the tile. Nothing runs while no burst is shown: a chip's entrance is its only
// animation, it runs once, and only while the chip can be seen.
Item {
    id: overlay

    property SoundboardProvider provider: null
    property string userId

    SoundboardBurstsModel {
        id: bursts
        provider: overlay.provider
        userId: overlay.userId
    }

    Column {
        objectName: "burstColumn"
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: "Звук проигран"

        Repeater {
            model: bursts
            delegate: Rectangle {
                id: chip
                required property string burstId
                required property string emoji
                required property string name
                // The entrance: 0 → 1 over 220 ms along an overshooting ease-out.
                property real t

                objectName: "burstChip"
                width: chipRow.implicitWidth + 20
                height: chipRow.implicitHeight + 8
                radius: 18
                color: Qt.alpha(Theme.mediaBackdrop, 0.72)
                border.color: Qt.alpha(Theme.onMedia, 0.16)
                opacity: Math.max(0, Math.min(1, t))
                scale: 0.8 + 0.2 * t
                transform: Translate { y: (1 - chip.t) * 12 }

                NumberAnimation on t {
                    id: entrance
                    from: 0
                    to: 1
                    duration: 220
                    easing.type: Easing.OutBack
                    running: false
                }
                Component.onCompleted: {
                    if (chip.visible && overlay.visible && Window.window && Window.window.visible) entrance.start()
                    else chip.t = 1
                }
                // An unseen chip does not animate: whatever remains of the entrance ends at once.
                onVisibleChanged: if (!visible && entrance.running) entrance.complete()

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        text: chip.emoji
                        textFormat: Text.PlainText
                        font.pointSize: 24
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "burstName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 120)
                        text: chip.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pointSize: 12
                        font.weight: Font.Medium
                        color: Theme.onMedia
                    }
                }
            }
        }
    }
}
