import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The bell of the open conversation: crossed out while it is muted (pressing lifts the mute);
// otherwise pressing opens the conversation's notification popup.
Item {
    id: root

    // Either the selected conversation of the conversations holder, or the one given.
    property bool followsSelection: false
    property string conversationId
    property string spaceId
    property string conversationName

    visible: bellModel.available && bellModel.conversationId.length > 0
    implicitWidth: bell.implicitWidth
    implicitHeight: bell.implicitHeight

    IconButton {
        id: bell
        objectName: "bellButton"
        anchors.fill: parent
        iconName: bellModel.muted ? "notifications_off" : "notifications_none"
        iconColor: bellModel.muted ? Theme.appColors.mutedText : Theme.scheme.onSurfaceVariant
        tip: bellModel.tooltip
        onClicked: bellModel.press()
    }

    NotificationBellModel {
        id: bellModel
        followsSelection: root.followsSelection
        conversationId: root.followsSelection ? "" : root.conversationId
        spaceId: root.followsSelection ? "" : root.spaceId
        onPopupRequested: {
            popupLoader.active = true
            const popup = popupLoader.item as ChannelNotificationPopup
            popup.conversationId = bellModel.conversationId
            popup.spaceId = bellModel.spaceId
            popup.conversationName = root.conversationName
            popup.open()
        }
    }

    // Made on the first press: every open conversation has a bell, few have their settings opened.
    Loader {
        id: popupLoader
        active: false
        sourceComponent: ChannelNotificationPopup {}
        onLoaded: (item as ChannelNotificationPopup).parent = Qt.binding(() => root.Window.window ? root.Window.window.contentItem : root)
    }
}
