import QtQuick
import Vintorra

BotRichBlock {
    id: block
    implicitHeight: 1
    Rectangle { width: block.width; height: 1; color: Theme.components.hairline }
}
