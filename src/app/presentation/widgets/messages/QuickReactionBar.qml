pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The quick reaction bar: a small strip floating over the window with the space's quick reactions
// (or the built-in ones) and "+" for the full picker. A tap outside removes it; picking removes it
// first and then reports the choice. The message's own reactions show selected.
Popup {
    id: bar
    property string messageId
    property var entries: []
    signal picked(string key)
    signal moreRequested()

    // Places and shows the bar as the timeline computed it ({x, y, width, height, below, entries}).
    function showAt(messageId: string, placement: var) {
        bar.messageId = messageId
        bar.entries = placement.entries
        bar.x = placement.x
        bar.y = placement.y
        bar.open()
    }

    parent: Overlay.overlay
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: bar.entries.length * 32 + 16 + 37
    height: 44
    // It grows from its bottom centre, also when it stands under its anchor.
    transformOrigin: Item.Bottom
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 120; easing.type: Easing.OutCubic }
    }
    background: Rectangle {
        radius: 22
        color: Theme.scheme.surface
        border.width: 1
        border.color: Theme.scheme.outlineVariant
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: parent.radius
            color: Qt.alpha(Theme.scheme.shadow, 0x26 / 255)
        }
    }

    Row {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: bar.entries
            delegate: QuickButton {
                required property var modelData
                objectName: "quickReaction_" + modelData.key
                label: modelData.emoji
                selected: modelData.selected
                emoji: true
                onClicked: {
                    const key = modelData.key
                    bar.close()
                    bar.picked(key)
                }
            }
        }
        Item {
            width: 5
            height: 32
            Rectangle { anchors.centerIn: parent; width: 1; height: 20; color: Theme.scheme.outlineVariant }
        }
        QuickButton {
            objectName: "quickReactionMore"
            label: "+"
            onClicked: {
                bar.close()
                bar.moreRequested()
            }
        }
    }

    component QuickButton: AbstractButton {
        id: button
        property string label
        property bool selected: false
        property bool emoji: false
        width: 32
        height: 32
        hoverEnabled: true
        Accessible.name: label
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Rectangle {
            radius: 8
            color: button.selected ? Qt.alpha(Theme.accent, 0x1F / 255) : (button.hovered ? Theme.appColors.secondaryBackground : "transparent")
        }
        contentItem: Text {
            text: button.label
            textFormat: Text.PlainText
            font.family: button.emoji ? "Noto Color Emoji" : Application.font.family
            font.pixelSize: 18
            color: Theme.scheme.onSurface
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
