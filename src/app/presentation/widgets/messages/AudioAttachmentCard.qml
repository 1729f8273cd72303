import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A sound file on the one shared player: play or pause, the name, a seek bar that moves only for
// the file that is playing, the time (or the size while another file plays) and the save button.
Rectangle {
    id: root

    required property var attachment  // an attachment map of the timeline
    signal menuRequested(real x, real y, string downloadLabel, var download)

    implicitWidth: 320
    implicitHeight: content.height + 16
    radius: 4
    color: Qt.alpha(Theme.appColors.secondaryBackground, 0.5)
    border.width: 1
    border.color: Theme.scheme.outline

    AudioCardModel {
        id: card
        fileId: root.attachment.file_id
        status: root.attachment.status
        fileSize: root.attachment.file_size
    }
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

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            BusySpinner {
                anchors.fill: parent
                anchors.margins: 4
                padding: 0
                visible: card.loading
                running: visible
            }
            MaterialIcon {
                anchors.centerIn: parent
                visible: !card.loading && root.attachment.status !== "ready"
                name: root.attachment.status === "uploading" ? "hourglass_empty" : "error_outline"
                size: 24
                color: Theme.scheme.onSurfaceVariant
            }
            AbstractButton {
                objectName: "playButton"
                anchors.fill: parent
                visible: !card.loading && root.attachment.status === "ready"
                Accessible.name: card.playing ? "Пауза" : "Воспроизвести"
                contentItem: MaterialIcon {
                    name: card.playing ? "pause_circle_filled" : "play_circle_filled"
                    size: 32
                    color: Theme.accent
                }
                background: Item {}
                onClicked: card.toggle()
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 32 - 8 - 4 - 28 - 8
            spacing: 4
            Text {
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.attachment.file_name
                font.pixelSize: 12
                color: Theme.scheme.onSurface
            }
            Slider {
                objectName: "seekBar"
                width: parent.width
                height: 16
                padding: 0
                from: 0
                to: card.seekMaximum
                value: card.seekValue
                enabled: card.active
                onMoved: card.seek(value)
                background: Rectangle {
                    y: (parent.height - height) / 2
                    width: parent.width
                    height: 2
                    color: Qt.alpha(Theme.appColors.mutedText, 0.3)
                    Rectangle { width: parent.width * (parent.parent as Slider).visualPosition; height: 2; color: Theme.accent }
                }
                handle: Rectangle {
                    x: (parent as Slider).visualPosition * ((parent as Slider).width - width)
                    y: ((parent as Slider).height - height) / 2
                    width: 10
                    height: 10
                    radius: 5
                    color: Theme.accent
                }
            }
            Text {
                objectName: "timeText"
                text: card.timeText
                font.pixelSize: 11
                color: Theme.scheme.onSurfaceVariant
            }
        }
        AttachmentSaveButton {
            anchors.verticalCenter: parent.verticalCenter
            saver: saver
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.menuRequested(eventPoint.position.x, eventPoint.position.y,
                                                    AttachmentRules.downloadLabel("audio"), () => saver.save())
    }
    TapHandler {
        onLongPressed: root.menuRequested(point.position.x, point.position.y,
                                          AttachmentRules.downloadLabel("audio"), () => saver.save())
    }
}
