pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A second call that rings while the user is in one: decline it, or accept it (which leaves the
// current call). Empty without such a call.
Rectangle {
    id: banner

    visible: pendingModel.pendingShown
    implicitHeight: visible ? 56 : 0
    color: Theme.appColors.secondaryBackground

    CallBannerModel { id: pendingModel }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.components.divider
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10
        UserAvatar {
            visible: pendingModel.pendingShowAvatar
            size: 40
            name: pendingModel.pendingCallerName
        }
        MaterialIcon {
            visible: !pendingModel.pendingShowAvatar
            name: "call"
            size: 22
            color: Theme.scheme.onSurfaceVariant
        }
        Text {
            objectName: "pendingCallText"
            Layout.fillWidth: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: pendingModel.pendingText
            font.pixelSize: 14
            color: Theme.scheme.onSurface
        }
        Button {
            objectName: "pendingCallDecline"
            flat: true
            text: "Отклонить"
            palette.buttonText: Theme.danger
            // A flat button draws its text in the window text colour.
            palette.windowText: Theme.danger
            onClicked: pendingModel.declinePending()
        }
        Button {
            objectName: "pendingCallAccept"
            text: "Принять"
            palette.button: Theme.success
            palette.buttonText: Theme.onSuccess
            onClicked: pendingModel.acceptPending()
        }
    }
}
