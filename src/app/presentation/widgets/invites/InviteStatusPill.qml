import QtQuick
import Vintorra

// A soft pill: the text in the tint, on the tint at 12 % with a hairline of it at 24 %.
Rectangle {
    id: pill
    property alias text: label.text
    property color tint: Theme.accent
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: 6
    color: Qt.alpha(pill.tint, 0.12)
    border.width: 1
    border.color: Qt.alpha(pill.tint, 0.24)
    AppText {
        id: label
        anchors.centerIn: parent
        textStyle: Theme.labelSmall
        color: pill.tint
        elide: Text.ElideRight
    }
}
