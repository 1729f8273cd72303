import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One incoming webhook: its emoji (or the webhook tile), name, signature and status badges, and
// the warning of an automatic disabling or the description and last delivery.
AbstractButton {
    id: card

    required property string webhookId
    required property string name
    required property string iconEmoji
    required property bool requireSignature
    required property bool autoDisabled
    required property string statusText
    required property string statusTone
    required property string secondLine

    signal tapped(string webhookId)

    objectName: "webhookCard_" + webhookId
    implicitHeight: 68
    onClicked: card.tapped(card.webhookId)

    background: Rectangle {
        radius: 8
        color: card.hovered ? Theme.appColors.accentBackground : Theme.scheme.surface
        border.color: card.autoDisabled ? Theme.warning : Theme.components.cardBorder
        border.width: card.autoDisabled ? 2 : 1
    }

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Rectangle {
            Layout.leftMargin: 12
            implicitWidth: 40
            implicitHeight: 40
            radius: 4
            color: Qt.alpha(Theme.accent, card.iconEmoji.length > 0 ? 0 : 0.1)
            AppText { anchors.centerIn: parent; visible: card.iconEmoji.length > 0; font.pixelSize: 20; text: card.iconEmoji }
            MaterialIcon { anchors.centerIn: parent; visible: card.iconEmoji.length === 0; name: "webhook"; color: Theme.accent }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 8
                AppText { Layout.fillWidth: true; elide: Text.ElideRight; textStyle: Theme.labelLarge; text: card.name }
                MaterialIcon {
                    objectName: "signatureBadge"
                    name: card.requireSignature ? "lock" : "lock_open"
                    size: 16
                    color: card.requireSignature ? Theme.scheme.onSurfaceVariant : Theme.warning
                    ToolTip.visible: signatureHover.hovered
                    ToolTip.text: card.requireSignature ? "HMAC-подпись обязательна" : "Token-only: подпись не требуется"
                    HoverHandler { id: signatureHover }
                }
                ToneBadge { objectName: "statusBadge"; text: card.statusText; tone: card.statusTone }
            }
            RowLayout {
                spacing: 4
                MaterialIcon { visible: card.autoDisabled; name: "warning"; size: 16; color: Theme.warning }
                AppText {
                    objectName: "secondLine"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    textStyle: Theme.bodySmall
                    fallbackColor: card.autoDisabled ? Theme.warning : Theme.scheme.onSurfaceVariant
                    text: card.secondLine
                }
            }
        }
        MaterialIcon { Layout.rightMargin: 12; name: "chevron_right"; color: Theme.scheme.onSurfaceVariant }
    }
}
