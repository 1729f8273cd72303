pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// Where a message's bot content stands, under its text: for each part the view its kind names (a
// `BotContentView`), in the parts' order. No kind is known by default, so the place is empty and
// takes no space; a new kind brings its view and its reader, and nothing here changes.
Column {
    id: place

    property var parts: []
    property string messageId: ""

    objectName: "botContent"
    visible: place.parts.length > 0
    spacing: 8

    Repeater {
        model: place.parts
        // Loaded by address: a kind's view is a file of its own, chosen by the part (a relative
        // address is taken from this file's folder).
        delegate: Loader {
            id: slot
            required property botContentPart modelData
            width: place.width
            source: slot.modelData.view
            onLoaded: {
                const view = slot.item as BotContentView
                if (!view) {
                    console.warn("BotContentPlace: the view of", slot.modelData.kind, "is not a BotContentView")
                    return
                }
                view.part = Qt.binding(() => slot.modelData)
                view.messageId = Qt.binding(() => place.messageId)
            }
        }
    }
}
