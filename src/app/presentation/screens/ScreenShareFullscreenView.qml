pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A screen share alone on the whole page: the first share of the call when the page opened. The
// exit button and the caption show while the pointer moves and hide 3 s after it stops
// (ScreenShareFullscreenModel); Escape leaves as the button does.
Page {
    id: page

    property int pageId: 0

    background: Rectangle { color: Theme.mediaBackdrop }
    focus: true
    Keys.onEscapePressed: Navigator.close(page.pageId)

    ScreenShareFullscreenModel { id: fullscreen }

    HoverHandler {
        objectName: "fullscreenPointer"
        onPointChanged: fullscreen.pointerMoved(point.scenePosition)
    }

    RtcStreamRenderer {
        objectName: "fullscreenSharePicture"
        anchors.fill: parent
        visible: fullscreen.stream !== undefined
        provider: fullscreen.provider
        stream: fullscreen.stream
        mirror: false
        pictureRotation: 0
        objectFit: RtcStreamRenderer.Contain
    }
    MaterialIcon {
        anchors.centerIn: parent
        visible: fullscreen.stream === undefined
        name: "screen_share"
        size: 96
        color: Qt.alpha(Theme.onMedia, 0.6)
    }

    IconButton {
        objectName: "exitFullscreen"
        visible: fullscreen.controlsVisible
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        iconName: "fullscreen_exit"
        iconColor: Theme.onMedia
        hoverColor: Qt.alpha(Theme.onMedia, 0x33 / 255)
        tip: "Выйти из полноэкранного режима"
        onClicked: Navigator.close(page.pageId)
    }
    Rectangle {
        visible: fullscreen.controlsVisible
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.bottomMargin: 16
        width: fullscreenCaption.implicitWidth + 16
        height: 28
        radius: 6
        color: Qt.alpha(Theme.mediaBackdrop, 0.6)
        Text {
            id: fullscreenCaption
            objectName: "fullscreenShareCaption"
            anchors.centerIn: parent
            text: fullscreen.caption
            textFormat: Text.PlainText
            color: Theme.onMedia
        }
    }
}
