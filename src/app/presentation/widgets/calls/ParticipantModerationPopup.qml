import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The moderation menu of a participant straight from the tile (right click or the tile's "…"),
// for moderators only; it closes after an action as the card does.
Popup {
    id: popup

    function openFor(userId, fallbackName) {
        info.fallbackName = fallbackName
        info.userId = userId
        info.reload()
        if (info.canModerate && info.found) popup.open()
    }

    objectName: "participantModerationPopup"
    width: 240
    padding: 4
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 8; color: Theme.scheme.surface; border.color: Theme.scheme.outlineVariant }

    ParticipantInfoModel { id: info }

    contentItem: ParticipantModerationMenu {
        displayName: info.displayName
        userId: info.userId
        isGuest: info.isGuest
        isMicMuted: info.isMicMuted
        isCameraOff: info.isCameraOff
        isScreenSharing: info.isScreenSharing
        onCloseRequested: popup.close()
    }
}
