pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The live status of a bot's agent run: a sign or, while the run is active, a pulse and three dots
// whose brightness travels once a period.
Rectangle {
    id: chip

    property var run: ({})
    readonly property bool active: chip.run.active === true
    readonly property string look: chip.run.look || "neutral"
    readonly property color foreground: chip.look === "error" ? Theme.scheme.error
                                      : (chip.look === "expired" || chip.look === "waitingUser") ? Theme.warning
                                      : chip.look === "working" ? Theme.scheme.primary
                                      : Theme.appColors.mutedText
    readonly property real backgroundOpacity: chip.look === "error" || chip.look === "working" ? 0.10
                                            : (chip.look === "expired" || chip.look === "waitingUser") ? 0.12 : 0.08
    readonly property string sign: ({ error: "error_outline", cancelled: "block", expired: "timer_off",
                                      waitingUser: "rate_review", working: "auto_awesome" })[chip.look] || "schedule"
    // 0 … 1 once a period while the run is active; stopped and back at 0 otherwise.
    property real phase

    objectName: "agentRunChip"
    width: Math.min(360, content.implicitWidth + 16)
    height: Math.max(24, content.implicitHeight + 8)
    radius: 6
    color: Qt.alpha(chip.foreground, chip.backgroundOpacity)
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.run.accessibleName || ""

    // A new state (status, line or end) comes up into place as it fades in.
    property string shownKey: ""
    onRunChanged: {
        const key = chip.run.key || ""
        if (chip.shownKey !== "" && key !== chip.shownKey) swap.restart()
        chip.shownKey = key
    }
    ParallelAnimation {
        id: swap
        NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { target: content; property: "anchors.verticalCenterOffset"; from: content.implicitHeight * 0.12; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }

    NumberAnimation {
        id: activity
        objectName: "agentRunActivity"
        target: chip
        property: "phase"
        from: 0
        to: 1
        duration: 1280
        loops: Animation.Infinite
        running: chip.active
        onRunningChanged: if (!running) chip.phase = 0
    }

    Row {
        id: content
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Item {
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon {
                objectName: "agentRunSign"
                visible: !chip.active
                name: chip.sign
                size: 14
                color: chip.foreground
            }
            Item {
                objectName: "agentRunPulse"
                visible: chip.active
                anchors.fill: parent
                readonly property real eased: 1 - Math.pow(1 - chip.phase, 3)
                Rectangle {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.alpha(chip.foreground, (1 - parent.eased) * 0.45)
                    scale: 0.7 + 0.9 * parent.eased
                }
                Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: chip.foreground }
            }
        }

        Text {
            objectName: "agentRunLine"
            width: Math.min(implicitWidth, 360 - 16 - 14 - 6 - (chip.active ? 21 : 0))
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: chip.run.line || ""
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.scheme.onSurface
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Row {
            objectName: "agentRunDots"
            visible: chip.active
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Repeater {
                model: 3
                delegate: Rectangle {
                    required property int index
                    width: 3
                    height: 3
                    radius: 1.5
                    color: chip.foreground
                    opacity: (1 - Math.min(1, Math.abs(3 * chip.phase - index))) * 0.72 + 0.28
                }
            }
        }
    }
}
