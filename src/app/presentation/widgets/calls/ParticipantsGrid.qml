pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The call's participants as tiles: one to four in fixed arrangements, otherwise two scrolling
// columns. Each tile shows the participant's camera (the own tile the camera preview, mirrored) or
// else the avatar, the speaking glow, the microphone mark and the name (as plain text: names come
// from other people).
Flickable {
    id: grid

    property alias provider: gridModel.provider
    property bool showAloneHint: false
    // Whose sounds just played show over their tiles.
    property SoundboardProvider soundboard: SoundboardProvider
    readonly property alias model: gridModel
    // Whether other participants' tiles open their card and moderation menu.
    property bool participantActions: true

    function openModeration(userId, name, item, x, y) {
        const at = item.mapToItem(moderationPopup.parent, x, y)
        moderationPopup.x = Math.max(0, Math.min(at.x, grid.width - moderationPopup.width))
        moderationPopup.y = at.y
        moderationPopup.openFor(userId, name)
    }

    contentWidth: width
    contentHeight: gridModel.count > 0 ? gridModel.contentHeight(width, height) : 0
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ParticipantsGridModel { id: gridModel }

    Repeater {
        model: gridModel
        delegate: Item {
            id: tile
            required property int index
            required property string userId
            required property string displayName
            required property bool isLocal
            required property bool isMicMuted
            required property bool isConnecting
            required property bool isGuest
            required property real glowOpacity
            required property bool showsVideo
            required property var videoStream
            required property int pictureRotation
            required property QtObject previewRenderer
            // The places depend on how many tiles there are: a tile laid out alone gives way when
            // another comes.
            readonly property rect place: gridModel.count > 0 ? gridModel.tileRect(index, grid.width, grid.height)
                                                               : Qt.rect(0, 0, 0, 0)

            objectName: "tile_" + userId
            x: place.x
            y: place.y
            width: place.width
            height: place.height

            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 8
                clip: true
                color: Theme.scheme.surfaceContainerHigh
                border.width: 2.5
                border.color: Qt.alpha(Theme.success, tile.glowOpacity)
                Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }

                Rectangle {
                    // Inside the glow, which stays visible around the picture.
                    anchors.fill: parent
                    anchors.margins: parent.border.width
                    visible: tile.showsVideo
                    color: Theme.mediaBackdrop

                    RtcStreamRenderer {
                        id: picture
                        objectName: "video_" + tile.userId
                        anchors.fill: parent
                        provider: grid.provider
                        stream: tile.videoStream
                        externalRenderer: tile.previewRenderer
                        mirror: tile.isLocal
                        pictureRotation: tile.isLocal ? 0 : tile.pictureRotation
                        objectFit: RtcStreamRenderer.Cover
                    }
                    BusySpinner {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        visible: !picture.showsPicture && picture.errorText.length === 0
                        running: visible
                    }
                    AppText {
                        anchors.centerIn: parent
                        visible: picture.errorText.length > 0
                        text: "Renderer Error: " + picture.errorText
                        textFormat: Text.PlainText
                        color: Theme.danger
                    }
                }

                Column {
                    anchors.centerIn: parent
                    visible: !tile.showsVideo
                    spacing: 8
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: grid.model.count === 1 ? 150 : 80
                        height: width
                        radius: width / 2
                        color: Theme.scheme.surfaceContainerHighest
                        AppText {
                            anchors.centerIn: parent
                            text: tile.displayName.length > 0 ? tile.displayName.charAt(0).toUpperCase() : "?"
                            textFormat: Text.PlainText
                            font.pixelSize: parent.width / 2.5
                        }
                    }
                    BusySpinner {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24
                        height: 24
                        visible: tile.isConnecting
                        running: visible
                    }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: tile.isConnecting
                        text: "Подключение..."
                    }
                }

                Row {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    spacing: 6
                    Rectangle {
                        objectName: "micMark_" + tile.userId
                        width: 22
                        height: 22
                        radius: 11
                        color: tile.isMicMuted ? Theme.danger : Theme.success
                        MaterialIcon {
                            anchors.centerIn: parent
                            size: 14
                            name: tile.isMicMuted ? "mic_off" : "mic"
                            color: Theme.onMedia
                        }
                    }
                    AppText {
                        id: tileName
                        objectName: "tileName_" + tile.userId
                        text: tile.displayName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, tile.width - 120)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // The smaller badges stand on the name's line, not at the row's top.
                    AppText { visible: tile.isGuest; text: "Гость"; font.pixelSize: 11; anchors.baseline: tileName.baseline }
                    AppText { visible: tile.isLocal; text: "Вы"; font.pixelSize: 11; anchors.baseline: tileName.baseline }
                }
            }

            // Another participant's tile: a press opens their card, a right click or the "…" shown
            // on hover their moderation menu.
            MouseArea {
                id: tileArea
                anchors.fill: parent
                enabled: grid.participantActions && !tile.isLocal && !tile.isConnecting
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) grid.openModeration(tile.userId, tile.displayName, tileArea, mouse.x, mouse.y)
                    else infoSheet.openFor(tile.userId, tile.displayName)
                }
            }
            IconButton {
                objectName: "tileMore_" + tile.userId
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 6
                visible: tileArea.enabled && (tileArea.containsMouse || hovered)
                iconName: "more_horiz"
                tip: "Действия"
                onClicked: grid.openModeration(tile.userId, tile.displayName, this, 0, height)
            }

            SoundboardBurstOverlay {
                objectName: "bursts_" + tile.userId
                anchors.fill: parent
                provider: grid.soundboard
                userId: tile.userId
            }
        }
    }

    ParticipantInfoSheet { id: infoSheet }
    ParticipantModerationPopup { id: moderationPopup }

    AppText {
        objectName: "aloneHint"
        visible: grid.showAloneHint && gridModel.count === 1
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        text: "Вы единственный участник"
    }
}
