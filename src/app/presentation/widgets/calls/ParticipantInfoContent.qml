import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The card of one call participant: picture, name, the guest badge, the time in the call and, for
// moderators, the moderation menu. Names come from other people: plain text only.
ColumnLayout {
    id: card

    property string displayName
    property string avatarUrl
    property string userId
    property bool isGuest: false
    property string timeInCall
    property bool canModerate: false
    property bool isMicMuted: false
    property bool isCameraOff: true
    property bool isScreenSharing: false
    property bool showCloseButton: false
    signal closeRequested()

    spacing: 8

    IconButton {
        objectName: "participantInfoClose"
        Layout.alignment: Qt.AlignRight
        visible: card.showCloseButton
        iconName: "close"
        onClicked: card.closeRequested()
    }
    // A guest takes the same amber guest form as in member lists (no initials of the name).
    UserAvatarWithStatus {
        Layout.alignment: Qt.AlignHCenter
        size: 64
        url: card.avatarUrl
        name: card.displayName
        seedId: card.userId
        guest: card.isGuest
    }
    AppText {
        objectName: "participantInfoName"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: card.displayName
        textFormat: Text.PlainText
        textStyle: Theme.labelLarge
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Rectangle {
        objectName: "participantInfoGuestBadge"
        Layout.alignment: Qt.AlignHCenter
        visible: card.isGuest
        radius: 4
        color: Theme.scheme.secondaryContainer
        implicitWidth: badge.implicitWidth + 12
        implicitHeight: badge.implicitHeight + 4
        AppText { id: badge; anchors.centerIn: parent; text: "Гость"; font.pixelSize: 12 }
    }
    AppText {
        Layout.alignment: Qt.AlignHCenter
        visible: card.isGuest
        text: "Временный участник без аккаунта"
        font.pixelSize: 12
        color: Theme.scheme.onSurfaceVariant
    }
    AppText {
        objectName: "participantInfoTime"
        Layout.alignment: Qt.AlignHCenter
        visible: card.timeInCall.length > 0
        text: card.timeInCall
        font.pixelSize: 13
        color: Theme.scheme.onSurfaceVariant
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: card.canModerate
        implicitHeight: 1
        color: Theme.scheme.outlineVariant
    }
    ParticipantModerationMenu {
        objectName: "participantInfoModeration"
        Layout.fillWidth: true
        visible: card.canModerate
        displayName: card.displayName
        userId: card.userId
        isGuest: card.isGuest
        isMicMuted: card.isMicMuted
        isCameraOff: card.isCameraOff
        isScreenSharing: card.isScreenSharing
        onCloseRequested: card.closeRequested()
    }
}
