import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One filter chip of the search window, drawn highlighted while its filter is on.
AbstractButton {
    id: chip
    property string iconName
    property string label
    property bool on: false
    signal toggled()

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    implicitHeight: 30
    leftPadding: 10
    rightPadding: 10
    onClicked: chip.toggled()
    contentItem: Row {
        spacing: 4
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: chip.iconName; size: 16; color: chip.on ? Theme.scheme.primary : Theme.appColors.mutedText }
        Text { anchors.verticalCenter: parent.verticalCenter; text: chip.label; color: chip.on ? Theme.scheme.primary : Theme.scheme.onSurface; font.pixelSize: 13 }
    }
    background: Rectangle {
        radius: height / 2
        color: chip.on ? Qt.alpha(Theme.scheme.primary, 0.12) : (chip.hovered ? Theme.hoverOverlay : "transparent")
        border.color: chip.on ? Theme.scheme.primary : Theme.scheme.outlineVariant
    }
}
