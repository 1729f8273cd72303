pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A conversation's call strip: the user's own call in it (ringing in or out, connecting, running
// with its time and controls, just ended), or a call others hold there with "Присоединиться".
// Empty (and without height) when there is nothing to show. Names are other people's: plain text.
Rectangle {
    id: banner

    property alias conversationId: bannerModel.conversationId
    property alias followsCall: bannerModel.followsCall
    readonly property alias model: bannerModel

    visible: bannerModel.kind !== "none"
    implicitHeight: visible ? 56 : 0
    color: Theme.appColors.secondaryBackground

    CallBannerModel { id: bannerModel }

    // The running call's time moves once a second while it is shown.
    Timer {
        interval: 1000
        repeat: true
        running: bannerModel.kind === "active"
        onTriggered: bannerModel.refresh()
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.components.divider
    }

    component StripButton: AbstractButton {
        id: strip
        property string iconName
        property color tint: Theme.scheme.onSurface
        property bool filled: false
        implicitWidth: 36
        implicitHeight: 36
        hoverEnabled: true
        ToolTip.visible: hovered && Accessible.name.length > 0
        ToolTip.text: Accessible.name
        background: Rectangle {
            radius: width / 2
            color: strip.filled ? Theme.danger : strip.hovered ? Theme.hoverOverlay : "transparent"
        }
        contentItem: MaterialIcon { name: strip.iconName; size: 20; color: strip.filled ? Theme.onMedia : strip.tint }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        UserAvatar {
            visible: bannerModel.showAvatar
            size: 40
            name: bannerModel.avatarName
            url: bannerModel.avatarUrl
        }
        MaterialIcon {
            visible: !bannerModel.showAvatar
            name: "call"
            size: 22
            color: bannerModel.kind === "active" || bannerModel.kind === "joinable" ? Theme.success : Theme.scheme.onSurfaceVariant
        }
        Text {
            objectName: "callBannerText"
            Layout.fillWidth: true
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: bannerModel.text
            font.pixelSize: 14
            color: Theme.scheme.onSurface
        }

        Button {
            objectName: "callBannerDecline"
            visible: bannerModel.kind === "incoming"
            flat: true
            text: "Отклонить"
            palette.buttonText: Theme.danger
            // A flat button draws its text in the window text colour.
            palette.windowText: Theme.danger
            onClicked: bannerModel.decline()
        }
        Button {
            objectName: "callBannerAccept"
            visible: bannerModel.kind === "incoming"
            text: "Принять"
            palette.button: Theme.success
            palette.buttonText: Theme.onSuccess
            onClicked: bannerModel.accept()
        }
        Button {
            objectName: "callBannerCancel"
            visible: bannerModel.kind === "outgoing"
            flat: true
            text: "Отмена"
            palette.buttonText: Theme.danger
            // A flat button draws its text in the window text colour.
            palette.windowText: Theme.danger
            onClicked: bannerModel.endCall()
        }
        Button {
            objectName: "callBannerJoin"
            visible: bannerModel.kind === "joinable"
            text: "Присоединиться"
            palette.button: Theme.success
            palette.buttonText: Theme.onSuccess
            onClicked: bannerModel.join()
        }

        StripButton {
            objectName: "callBannerMic"
            visible: bannerModel.kind === "active"
            iconName: bannerModel.isMicMuted ? "mic_off" : "mic"
            tint: bannerModel.isMicMuted ? Theme.danger : Theme.scheme.onSurface
            Accessible.name: bannerModel.isMicMuted ? "Включить микрофон" : "Выключить микрофон"
            onClicked: bannerModel.toggleMic()
        }
        StripButton {
            objectName: "callBannerCamera"
            visible: bannerModel.kind === "active" && bannerModel.showCamera
            iconName: bannerModel.isCameraPaused ? "videocam_off" : "videocam"
            tint: bannerModel.isCameraPaused ? Theme.danger : Theme.scheme.onSurface
            Accessible.name: bannerModel.isCameraPaused ? "Включить камеру" : "Выключить камеру"
            onClicked: bannerModel.toggleCamera()
        }
        StripButton {
            objectName: "callBannerOpen"
            visible: bannerModel.kind === "active"
            iconName: "open_in_full"
            Accessible.name: "Открыть звонок"
            onClicked: bannerModel.openCall()
        }
        StripButton {
            objectName: "callBannerHangUp"
            visible: bannerModel.kind === "active"
            iconName: "call_end"
            filled: true
            Accessible.name: "Завершить"
            onClicked: bannerModel.endCall()
        }
    }
}
