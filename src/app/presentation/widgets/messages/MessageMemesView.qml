pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// A message's GIFs and stickers under its text, each within its box. A picture's menu request
// comes out with its point in the picture and the picture's save. Without any it takes no space.
Column {
    id: root

    property var memes: []
    property real availableWidth: 320
    signal menuRequested(Item from, real x, real y, string downloadLabel, var download)

    objectName: "messageMemes"
    visible: root.memes.length > 0
    spacing: 4

    Repeater {
        model: root.memes
        delegate: MemeAttachmentView {
            id: memeView
            required property var modelData
            meme: modelData
            availableWidth: root.availableWidth
            onMenuRequested: (x, y, label, download) => root.menuRequested(memeView, x, y, label, download)
        }
    }
}
