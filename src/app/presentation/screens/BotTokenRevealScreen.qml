import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The one-time reveal of a bot's token (and a new webhook bot's signing secret). Masked until asked
// for and again while the application is in the background; left through "Готово" once the user
// ticked that the values were saved. Escape asks first.
Page {
    id: page

    property int pageId: 0
    property string botName
    property string token
    property string signingSecret
    property string deliveryMode
    property bool regeneration: false

    background: Rectangle { color: Theme.components.pageBackground }

    BotTokenRevealModel {
        id: reveal
        botName: page.botName
        token: page.token
        signingSecret: page.signingSecret
        deliveryMode: page.deliveryMode
        regeneration: page.regeneration
        onCopiedMessage: text => SnackBar.show(text, 2000)
    }

    function leave() { if (Navigator.isShown(page.pageId)) Navigator.pop() }

    Shortcut {
        sequence: "Esc"
        enabled: page.visible && !leaveDialog.visible
        onActivated: reveal.mayLeaveWithoutAsking() ? page.leave() : leaveDialog.open()
    }

    header: AppBar { title: reveal.title; showBack: false }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(680, parent.width - 32)
            x: (parent.width - width) / 2
            y: 24
            spacing: 16

            MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "check_circle"; size: 64; color: Theme.success }
            AppText { Layout.alignment: Qt.AlignHCenter; textStyle: Theme.displayMedium; text: reveal.headline }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: bannerRow.implicitHeight + 24
                radius: 8
                color: Qt.alpha(Theme.warning, 0.12)
                border.color: Qt.alpha(Theme.warning, 0.5)
                RowLayout {
                    id: bannerRow
                    anchors.fill: parent
                    anchors.margins: 12
                    MaterialIcon { name: "warning"; color: Theme.warning }
                    AppText { objectName: "revealBanner"; Layout.fillWidth: true; wrapMode: Text.Wrap; text: reveal.bannerText }
                }
            }

            AppText { textStyle: Theme.labelLarge; fallbackColor: Theme.scheme.onSurface; text: "API токен" }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: tokenRow.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.color: Theme.components.cardBorder
                RowLayout {
                    id: tokenRow
                    anchors.fill: parent
                    anchors.margins: 8
                    TextEdit {
                        objectName: "tokenValue"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: Theme.monoFamily
                        color: reveal.hasToken ? Theme.scheme.onSurface : Theme.danger
                        text: reveal.shownToken
                    }
                    IconButton {
                        objectName: "toggleToken"
                        visible: reveal.hasToken
                        iconName: reveal.tokenVisible ? "visibility_off" : "visibility"
                        tip: reveal.tokenVisible ? "Скрыть" : "Показать"
                        onClicked: reveal.toggleTokenVisible()
                    }
                    IconButton {
                        objectName: "copyToken"
                        visible: reveal.hasToken
                        iconName: reveal.tokenCopied ? "check" : "content_copy"
                        iconColor: reveal.tokenCopied ? Theme.success : Theme.scheme.onSurfaceVariant
                        tip: reveal.tokenCopied ? "Скопировано" : "Скопировать"
                        onClicked: reveal.copyToken()
                    }
                }
            }

            AppText { visible: reveal.hasWebhookSecret; textStyle: Theme.labelLarge; fallbackColor: Theme.scheme.onSurface; text: "Signing secret" }
            Rectangle {
                visible: reveal.hasWebhookSecret
                Layout.fillWidth: true
                implicitHeight: secretRow.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.color: Theme.components.cardBorder
                RowLayout {
                    id: secretRow
                    anchors.fill: parent
                    anchors.margins: 8
                    TextEdit {
                        objectName: "secretValue"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: Theme.monoFamily
                        color: Theme.scheme.onSurface
                        text: reveal.shownSecret
                    }
                    IconButton {
                        iconName: reveal.secretVisible ? "visibility_off" : "visibility"
                        tip: reveal.secretVisible ? "Скрыть" : "Показать"
                        onClicked: reveal.toggleSecretVisible()
                    }
                    IconButton {
                        iconName: reveal.secretCopied ? "check" : "content_copy"
                        iconColor: reveal.secretCopied ? Theme.success : Theme.scheme.onSurfaceVariant
                        tip: reveal.secretCopied ? "Скопировано" : "Скопировать"
                        onClicked: reveal.copySecret()
                    }
                }
            }
            AppText {
                visible: reveal.showsMissingSecretHint
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textStyle: Theme.bodyMedium
                text: "Signing secret не пришёл в ответе. Фронт не хранит и не генерирует secret; получение или rotation доступны только через поддержанный backend путь."
            }
            AppText {
                Layout.fillWidth: true
                font.family: Theme.monoFamily
                textStyle: Theme.bodyMedium
                text: "Используйте токен в заголовке Authorization:\nAuthorization: Bearer <токен>"
            }
            AppCheckBox {
                objectName: "savedCheck"
                visible: reveal.hasToken
                text: reveal.confirmText
                checked: reveal.confirmed
                onToggled: reveal.confirmed = checked
            }
            AuthButton {
                objectName: "revealDone"
                Layout.fillWidth: true
                implicitHeight: 50
                text: "Готово"
                enabled: reveal.canFinish
                onClicked: page.leave()
            }
        }
    }

    Dialog {
        id: leaveDialog
        anchors.centerIn: parent
        modal: true
        title: reveal.leaveTitle
        width: Math.min(420, page.width - 32)
        onAccepted: page.leave()
        ColumnLayout {
            anchors.fill: parent
            AppText { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: reveal.leaveText }
        }
        footer: AppDialogButtonBox {
            Button { text: "Остаться"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { text: "Закрыть"; palette.buttonText: Theme.danger; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
    }
}
