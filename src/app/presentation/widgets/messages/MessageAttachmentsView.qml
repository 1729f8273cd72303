pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The files of one message, above its body: the pictures as an adaptive grid, then the video
// tiles, the audio cards and the file cards, each group in the message's order. Takes no space
// without files. A tile's menu request comes out with its point in this item.
Column {
    id: root

    required property var groups  // the timeline's attachmentGroups of the row
    property real offeredWidth: 420
    signal menuRequested(real x, real y, string downloadLabel, var download)
    // The `index`-th picture of the message was clicked.
    signal imageOpened(int index)

    readonly property var images: root.groups.images ?? []
    readonly property var grid: root.images.length > 0 ? AttachmentRules.imageGrid(root.images, root.offeredWidth)
                                                         : ({ width: 0, fit: "cover", rows: [] })

    function forward(item: Item, x: real, y: real, label: string, download: var) {
        const p = item.mapToItem(root, x, y)
        root.menuRequested(p.x, p.y, label, download)
    }

    visible: (root.groups.count ?? 0) > 0
    spacing: 6

    Column {
        objectName: "imageGrid"
        visible: root.images.length > 0
        width: root.grid.width
        spacing: 4
        Repeater {
            model: root.grid.rows
            delegate: Row {
                id: gridRow
                required property var modelData
                height: gridRow.modelData.height
                spacing: 4
                Repeater {
                    model: gridRow.modelData.cells
                    delegate: ImageAttachmentTile {
                        id: cell
                        required property var modelData
                        // A shorter list (an edit took a picture away) reaches the cells before
                        // the grid drops the cells it no longer has.
                        attachment: root.images[cell.modelData.index] ?? ({})
                        width: cell.modelData.width
                        height: gridRow.modelData.height
                        fit: root.grid.fit
                        onMenuRequested: (x, y, label, download) => root.forward(cell, x, y, label, download)
                        onOpenRequested: root.imageOpened(cell.modelData.index)
                    }
                }
            }
        }
    }
    Repeater {
        model: root.groups.videos ?? []
        delegate: VideoAttachmentTile {
            id: videoTile
            required property var modelData
            attachment: videoTile.modelData
            onMenuRequested: (x, y, label, download) => root.forward(videoTile, x, y, label, download)
        }
    }
    Repeater {
        model: root.groups.audio ?? []
        delegate: AudioAttachmentCard {
            id: audioCard
            required property var modelData
            attachment: audioCard.modelData
            width: Math.min(360, root.offeredWidth)
            onMenuRequested: (x, y, label, download) => root.forward(audioCard, x, y, label, download)
        }
    }
    Repeater {
        model: root.groups.files ?? []
        delegate: FileAttachmentCard {
            id: fileCard
            required property var modelData
            attachment: fileCard.modelData
            width: Math.min(360, root.offeredWidth)
            onMenuRequested: (x, y, label, download) => root.forward(fileCard, x, y, label, download)
        }
    }
}
