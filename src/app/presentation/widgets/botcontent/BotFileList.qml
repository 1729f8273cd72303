pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// Files a bot links to, one chip each; a tap opens the address.
BotRichBlock {
    id: block

    implicitHeight: list.implicitHeight

    Column {
        id: list
        width: block.width
        spacing: 4
        Repeater {
            model: block.entry.files || []
            delegate: AbstractButton {
                id: fileChip
                required property var modelData
                objectName: "botFile"
                width: Math.min(list.width, chipRow.implicitWidth + 20)
                implicitHeight: 32
                onClicked: BotContentRules.openLink(fileChip.modelData.url)
                background: Rectangle {
                    radius: 6
                    color: Qt.alpha(Theme.scheme.onSurface, 0.04)
                    border.width: 1
                    border.color: Theme.scheme.outlineVariant
                }
                Row {
                    id: chipRow
                    x: 10
                    height: parent.height
                    spacing: 6
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "attach_file"; size: 16; color: Theme.appColors.mutedText }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, list.width - 120)
                        textFormat: Text.PlainText
                        text: fileChip.modelData.name
                        font.pixelSize: 13
                        font.underline: true
                        color: Theme.accent
                        elide: Text.ElideRight
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: text !== ""
                        textFormat: Text.PlainText
                        text: fileChip.modelData.size
                        font.pixelSize: 11
                        color: Theme.appColors.mutedText
                    }
                }
            }
        }
    }
}
