pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A two-way (or more) choice of a command form, as joined buttons; `keys` name the buttons.
Row {
    id: choice

    property var labels: []
    property var keys: []
    property int current: 0

    signal chosen(int index)

    spacing: 0

    Repeater {
        model: choice.labels
        delegate: AbstractButton {
            id: segment
            required property int index
            required property string modelData
            readonly property bool selected: segment.index === choice.current
            objectName: segment.index < choice.keys.length ? choice.keys[segment.index] : ""
            leftPadding: 20
            rightPadding: 20
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: 36
            hoverEnabled: true
            onClicked: choice.chosen(segment.index)
            Accessible.name: segment.modelData
            contentItem: Row {
                spacing: 6
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: segment.selected
                    name: "check"
                    size: 16
                    color: Theme.scheme.onSurface
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: segment.modelData
                    font.pixelSize: Theme.sp(14)
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: Theme.scheme.onSurface
                }
            }
            background: Rectangle {
                color: segment.selected ? Theme.appColors.accentBackground
                                        : segment.hovered ? Theme.hoverOverlay : "transparent"
                border.width: 1
                border.color: Theme.scheme.outline
                FocusRing { shown: segment.visualFocus; radius: 0 }
            }
        }
    }
}
