pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vintorra

// The five icon choices of a tag; the chosen one in the tag's colour.
Flow {
    id: selector

    property string chosen
    property string tagColor
    readonly property color accent: TagStyle.iconAccent(tagColor)
    signal picked(string key)

    spacing: 8

    Repeater {
        model: TagStyle.iconSet
        delegate: Rectangle {
            id: box
            required property var modelData
            readonly property bool marked: modelData.key === selector.chosen
            objectName: "icon_" + (modelData.key.length > 0 ? modelData.key : "none")
            width: content.implicitWidth + 20
            height: 36
            radius: 8
            color: marked ? Qt.alpha(selector.accent, 0.14) : "transparent"
            border.color: marked ? Qt.alpha(selector.accent, 0.5) : Theme.scheme.outline
            RowLayout {
                id: content
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    name: box.modelData.picture
                    size: 16
                    color: box.marked ? selector.accent : Theme.scheme.onSurfaceVariant
                }
                Text {
                    text: box.modelData.label
                    font.pixelSize: 13
                    color: box.marked ? selector.accent : Theme.scheme.onSurfaceVariant
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: selector.picked(box.modelData.key)
            }
        }
    }
}
