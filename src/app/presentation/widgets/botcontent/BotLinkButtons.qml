pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// Buttons that open an address: outlined in an "actions" block, flat in the link list.
BotRichBlock {
    id: block

    readonly property bool outlined: block.entry.type === "actions"

    implicitHeight: flow.implicitHeight

    Flow {
        id: flow
        width: block.width
        spacing: 8
        Repeater {
            model: block.entry.buttons || []
            delegate: AbstractButton {
                id: linkButton
                required property var modelData
                objectName: "botLinkButton"
                implicitWidth: buttonLabel.implicitWidth + 24
                implicitHeight: 30
                onClicked: BotContentRules.openLink(linkButton.modelData.url)
                Text {
                    id: buttonLabel
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: linkButton.modelData.label
                    font.pixelSize: 13
                    color: Theme.accent
                }
                background: Rectangle {
                    radius: 6
                    color: linkButton.hovered ? Theme.hoverOverlay : "transparent"
                    border.width: block.outlined ? 1 : 0
                    border.color: Theme.scheme.outline
                }
            }
        }
    }
}
