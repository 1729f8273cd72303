import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The right-hand profile panel for a call guest (no account, so no member profile): a header with
// "Гость" and a close button, then the guest's card with the moderation menu for moderators. The
// panel passes the camera as off and no screen share, so only muting and removal are offered.
Rectangle {
    id: panel

    property string userId
    property string displayName
    property string avatarUrl
    property string timeInCall
    property bool canModerate: false
    property string roomId
    signal closeRequested()

    color: Theme.scheme.surface

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            MaterialIcon { name: "person"; color: Theme.components.icon }
            AppText { Layout.fillWidth: true; text: "Гость"; textStyle: Theme.labelLarge }
            IconButton {
                objectName: "guestProfileClose"
                iconName: "close"
                tip: "Закрыть"
                onClicked: panel.closeRequested()
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ParticipantInfoContent {
                width: parent.width - 32
                x: 16
                displayName: panel.displayName
                avatarUrl: panel.avatarUrl
                userId: panel.userId
                isGuest: true
                timeInCall: panel.timeInCall
                canModerate: panel.canModerate
                isMicMuted: false
                isCameraOff: true
                isScreenSharing: false
                showCloseButton: false
            }
        }
    }
}
