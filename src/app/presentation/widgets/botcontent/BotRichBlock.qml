import QtQuick

// The root of one child of the rich bot content (a card, a block, the link or file list): the
// content view hands it its entry and its width; its height follows its content.
Item {
    property var entry: ({})
}
