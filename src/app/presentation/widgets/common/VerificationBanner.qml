import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The reminder strip of a signed-in user whose e-mail is not verified yet; it opens the verification
// (which may be skipped again) and goes away by itself once the address is verified.
ItemDelegate {
    id: banner
    objectName: "verificationBanner"
    // A row delegate by type, a button by use: Tab stops here.
    focusPolicy: Qt.StrongFocus
    visible: reminder.needed
    height: visible ? implicitHeight : 0
    onClicked: Navigator.push("EmailVerificationScreen", { allowSkip: true })

    VerificationReminder { id: reminder }

    background: Rectangle {
        color: Theme.warning
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.scheme.outlineVariant
        }
        FocusRing { shown: banner.visualFocus; inset: true; border.color: Theme.onAccent }
    }
    contentItem: RowLayout {
        spacing: 10
        MaterialIcon { name: "warning"; size: 20; color: Theme.onAccent }
        Text {
            Layout.fillWidth: true
            text: "Подтвердите email для полного доступа. Ваши возможности ограничены."
            color: Theme.onAccent
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        MaterialIcon { name: "chevron_right"; size: 20; color: Theme.onAccent }
    }
}
