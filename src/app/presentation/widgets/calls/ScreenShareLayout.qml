pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// What a call shows while someone shares a screen: the chosen share large, the participants in a
// narrow column beside it, and chips to switch between shares when there are several. Sharers'
// names come from other people: drawn as plain text.
Rectangle {
    id: layout

    property alias provider: shares.provider
    readonly property alias model: shares
    // The full-screen button: the screens open the first share on a page of its own.
    signal fullscreenRequested()

    color: Theme.mediaBackdrop

    ScreenShareLayoutModel { id: shares }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            objectName: "screenShareChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            visible: shares.count > 1
            orientation: ListView.Horizontal
            spacing: 8
            leftMargin: 8
            model: shares.shares
            delegate: Rectangle {
                id: chip
                required property int index
                required property string shareKey
                required property string chipLabel
                required property bool selected
                objectName: "screenShareChip_" + shareKey
                y: 6
                height: 32
                width: chipText.implicitWidth + 24
                radius: 16
                color: selected ? Qt.alpha(Theme.onMedia, 0.3) : Qt.alpha(Theme.onMedia, 0.1)
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: chip.chipLabel
                    textFormat: Text.PlainText
                    color: chip.selected ? Theme.onMedia : Qt.alpha(Theme.onMedia, 0.6)
                }
                TapHandler { onTapped: shares.selectedIndex = chip.index }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Item {
                objectName: "screenShareView"
                Layout.fillWidth: true
                Layout.fillHeight: true

                RtcStreamRenderer {
                    id: picture
                    objectName: "screenSharePicture"
                    anchors.fill: parent
                    visible: shares.stream !== undefined
                    provider: layout.provider
                    stream: shares.stream
                    mirror: false
                    pictureRotation: 0
                    objectFit: RtcStreamRenderer.Contain
                }
                Column {
                    anchors.centerIn: parent
                    visible: shares.stream === undefined
                    spacing: 8
                    MaterialIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "screen_share"
                        size: 48
                        color: Qt.alpha(Theme.onMedia, 0.6)
                    }
                    Text {
                        objectName: "screenSharePaused"
                        text: "Демонстрация приостановлена"
                        color: Qt.alpha(Theme.onMedia, 0.6)
                    }
                }
                IconButton {
                    objectName: "screenShareFullscreen"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 8
                    iconName: "fullscreen"
                    iconColor: Theme.onMedia
                    hoverColor: Qt.alpha(Theme.onMedia, 0x33 / 255)
                    tip: "На весь экран"
                    onClicked: layout.fullscreenRequested()
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    width: captionRow.implicitWidth + 16
                    height: 28
                    radius: 6
                    color: Qt.alpha(Theme.mediaBackdrop, 0.6)
                    Row {
                        id: captionRow
                        anchors.centerIn: parent
                        spacing: 6
                        MaterialIcon { name: "screen_share"; size: 16; color: Theme.onMedia }
                        Text {
                            objectName: "screenShareCaption"
                            text: shares.caption
                            textFormat: Text.PlainText
                            color: Theme.onMedia
                        }
                    }
                }
            }

            ParticipantsGrid {
                objectName: "screenShareParticipants"
                Layout.preferredWidth: 180
                Layout.fillHeight: true
                // Its tiles exist only while the layout is shown: the grid it replaces has the same.
                provider: shares.count > 0 ? layout.provider : null
            }
        }
    }
}
