pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The tag colours as circles; the chosen one ringed and ticked. `entries` comes from the editor
// (the twelve colours, a foreign chosen colour in front).
Flow {
    id: palette

    property var entries: []
    property string chosen
    signal picked(string color)

    spacing: 8

    Repeater {
        model: palette.entries
        delegate: Rectangle {
            id: circle
            required property string modelData
            readonly property bool marked: TagStyle.isChosenColor(modelData, palette.chosen)
            objectName: "paletteColor_" + modelData
            width: 32
            height: 32
            radius: 16
            color: modelData
            border.width: marked ? 2 : 0
            border.color: Theme.scheme.onSurface
            MaterialIcon { anchors.centerIn: parent; visible: circle.marked; name: "check"; color: Theme.onAccent; size: 18 }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: palette.picked(circle.modelData)
            }
        }
    }
}
