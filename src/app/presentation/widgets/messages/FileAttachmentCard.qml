import QtQuick
import Vintorra

// A file that is neither picture, video nor sound: its type's icon, the name, the upload state,
// download progress or size, and the save button.
Rectangle {
    id: root

    required property var attachment  // an attachment map of the timeline
    signal menuRequested(real x, real y, string downloadLabel, var download)

    readonly property bool failed: attachment.status === "failed"

    implicitWidth: 320
    implicitHeight: content.height + 16
    radius: 4
    color: Qt.alpha(Theme.appColors.secondaryBackground, 0.5)
    border.width: 1
    border.color: Theme.scheme.outline

    AttachmentSaver {
        id: saver
        fileId: root.attachment.file_id
        fileName: root.attachment.file_name
        fileSize: root.attachment.file_size || 0
        status: root.attachment.status
    }

    Row {
        id: content
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 8
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: AttachmentRules.fileIconName(root.attachment.mime_type)
            size: 24
            color: root.failed ? Theme.scheme.error : Theme.scheme.primary
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 24 - 8 - 4 - 28 - 8
            spacing: 2
            Text {
                objectName: "fileName"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.attachment.file_name
                font.pixelSize: 12
                color: Theme.scheme.onSurface
            }
            Text {
                objectName: "fileStatus"
                width: parent.width
                elide: Text.ElideRight
                text: AttachmentRules.fileStatusText(root.attachment.status, saver.downloading, saver.progress, root.attachment.file_size)
                font.pixelSize: 11
                color: root.failed ? Theme.scheme.error : Theme.scheme.onSurfaceVariant
            }
        }
        AttachmentSaveButton {
            anchors.verticalCenter: parent.verticalCenter
            saver: saver
            iconColor: Theme.scheme.onSurfaceVariant
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.menuRequested(eventPoint.position.x, eventPoint.position.y,
                                                    AttachmentRules.downloadLabel("file"), () => saver.save())
    }
    TapHandler {
        onLongPressed: root.menuRequested(point.position.x, point.position.y,
                                          AttachmentRules.downloadLabel("file"), () => saver.save())
    }
}
