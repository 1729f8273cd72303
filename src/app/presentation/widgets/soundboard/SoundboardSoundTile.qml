import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One sound of the panel: its emoji (a spinner while the service still processes it), its name,
// and a caption for a sound that failed or is still processed. A tile the holder disables is grey,
// ignores taps and says why in its tooltip.
Item {
    id: tile

    required property string soundId
    required property string name
    required property string emoji
    required property string status
    required property bool disabled
    required property string reason
    signal playRequested(string soundId)

    readonly property alias playable: button.enabled

    objectName: "soundTile_" + soundId

    // On the tile rather than the button, so a disabled tile still tells why on hover.
    HoverHandler { id: hover }
    PlainToolTip {
        visible: hover.hovered
        text: tile.disabled ? tile.reason : tile.name
    }

    AbstractButton {
        id: button
        anchors.fill: parent
        enabled: !tile.disabled
        Accessible.role: Accessible.Button
        Accessible.name: tile.disabled && tile.reason.length > 0 ? tile.name + ". " + tile.reason : "Проиграть " + tile.name
        onClicked: tile.playRequested(tile.soundId)

        background: Rectangle {
            radius: 8
            color: tile.disabled ? Theme.scheme.surfaceContainerHighest : Theme.scheme.surfaceContainerLow
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        contentItem: ColumnLayout {
            spacing: 4
            Item { Layout.fillHeight: true }
            BusySpinner {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 28
                implicitHeight: 28
                padding: 0
                running: visible
                visible: tile.status === "pending"
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                visible: tile.status !== "pending"
                text: tile.emoji
                textFormat: Text.PlainText
                font.pointSize: 32
            }
            AppText {
                objectName: "soundTileName"
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                text: tile.name
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                textStyle: Theme.bodySmall
                color: tile.disabled ? Theme.scheme.onSurfaceVariant : Theme.scheme.onSurface
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                visible: tile.status === "failed" || tile.status === "pending"
                text: tile.status === "failed" ? "Ошибка" : "Обработка"
                textStyle: Theme.labelSmall
                color: tile.status === "failed" ? Theme.danger : Theme.scheme.onSurfaceVariant
            }
            Item { Layout.fillHeight: true }
        }
    }
}
