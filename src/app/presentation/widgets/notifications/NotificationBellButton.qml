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
            popup.conversationId = bellModel.conversationId
            popup.spaceId = bellModel.spaceId
            popup.conversationName = root.conversationName
            popup.open()
        }
    }

    ChannelNotificationPopup {
        id: popup
        parent: root.Window.window ? root.Window.window.contentItem : root
    }
}
