pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One outgoing webhook: name and status, the address's host, its first events, and the warning of
// an automatic disabling or the trigger, channels and last delivery.
AbstractButton {
    id: card

    required property string webhookId
    required property string name
    required property string host
    required property var eventChips
    required property bool autoDisabled
    required property string statusText
    required property string statusTone
    required property string secondLine

    signal tapped(string webhookId)

    objectName: "outgoingCard_" + webhookId
    implicitHeight: column.implicitHeight + 24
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
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 12
            implicitWidth: 40
            implicitHeight: 40
            radius: 4
            color: Qt.alpha(Theme.accent, 0.1)
            MaterialIcon { anchors.centerIn: parent; name: "outbox"; color: Theme.accent }
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 8
                AppText { Layout.fillWidth: true; elide: Text.ElideRight; textStyle: Theme.labelLarge; text: card.name }
                ToneBadge { objectName: "statusBadge"; text: card.statusText; tone: card.statusTone }
            }
            AppText { Layout.fillWidth: true; elide: Text.ElideRight; textStyle: Theme.bodySmall; text: card.host }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                AppText {
                    visible: card.eventChips.length === 0
                    textStyle: Theme.labelMedium
                    fallbackColor: Theme.danger
                    text: "Без событий"
                }
                Repeater {
                    model: card.eventChips
                    delegate: Rectangle {
                        required property string modelData
                        readonly property bool counter: modelData.startsWith("+")
                        implicitWidth: chipText.implicitWidth + 12
                        implicitHeight: chipText.implicitHeight + 4
                        radius: 4
                        color: counter ? Theme.appColors.secondaryBackground : Qt.alpha(Theme.accent, 0.1)
                        AppText {
                            id: chipText
                            anchors.centerIn: parent
                            textStyle: Theme.labelSmall
                            fallbackColor: parent.counter ? Theme.scheme.onSurfaceVariant : Theme.accent
                            text: parent.modelData
                        }
                    }
                }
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
