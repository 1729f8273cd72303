import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The card of a call participant as a dialog (closed by its button or a press outside), opened
// from a tile with the participant's id; the card reads the participant once when it opens.
Popup {
    id: sheet

    property alias userId: info.userId
    property alias fallbackName: info.fallbackName

    function openFor(userId, fallbackName) {
        info.fallbackName = fallbackName
        info.userId = userId
        info.reload()
        sheet.open()
    }

    objectName: "participantInfoSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 32 : 360)
    modal: true
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 12; color: Theme.scheme.surface }

    ParticipantInfoModel { id: info }

    contentItem: ParticipantInfoContent {
        displayName: info.displayName
        avatarUrl: info.avatarUrl
        userId: info.userId
        isGuest: info.isGuest
        timeInCall: info.timeInCall
        canModerate: info.canModerate
        isMicMuted: info.isMicMuted
        isCameraOff: info.isCameraOff
        isScreenSharing: info.isScreenSharing
        showCloseButton: true
        onCloseRequested: sheet.close()
    }
}
