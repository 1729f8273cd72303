import QtQuick
import Vintorra

// The chat column as a target for files dragged from the desktop: a tinted overlay with "Перетащите
// файлы сюда" while files are over it; a drop hands their addresses on. The overlay takes no clicks.
DropArea {
    id: zone

    readonly property bool isDragging: containsDrag
    signal filesDropped(var urls)

    keys: ["text/uri-list"]
    onEntered: drag => { if (!drag.hasUrls) drag.accepted = false }
    onDropped: drop => {
        if (!drop.hasUrls) return
        const urls = drop.urls.filter(u => u.toString().length > 0)
        if (urls.length > 0) zone.filesDropped(urls)
        drop.accept(Qt.CopyAction)
    }

    Rectangle {
        objectName: "dropOverlay"
        anchors.fill: parent
        anchors.margins: 8
        visible: zone.isDragging
        radius: 8
        color: Qt.alpha(Theme.accent, 0.08)
        border.width: 2
        border.color: Theme.accent
        Column {
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "cloud_upload"
                size: 48
                color: Theme.accent
            }
            Text {
                text: "Перетащите файлы сюда"
                color: Theme.accent
                font.pixelSize: 16
            }
        }
    }
}
