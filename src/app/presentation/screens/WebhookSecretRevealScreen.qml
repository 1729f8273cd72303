import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The one-time reveal of a webhook's credentials after a create or a rotation: the incoming
// webhook's posting address and signing secret, or the outgoing webhook's signing secret. Both are
// masked until asked for and again while the application is in the background; "Готово" once the
// user ticked that they were saved; Escape asks first.
Page {
    id: page

    property int pageId: 0
    property bool outgoing: false
    property string webhookName
    property string webhookUrl
    property string signingSecret
    property string webhookId
    property string spaceId
    property string channelName
    property bool rotation: false
    property bool requireSignature: true

    background: Rectangle { color: Theme.components.pageBackground }

    WebhookSecretRevealModel {
        id: reveal
        outgoing: page.outgoing
        webhookName: page.webhookName
        webhookUrl: page.webhookUrl
        signingSecret: page.signingSecret
        webhookId: page.webhookId
        spaceId: page.spaceId
        channelName: page.channelName
        rotation: page.rotation
        requireSignature: page.requireSignature
        onCopiedMessage: text => SnackBar.show(text, 2000)
        onTestFinished: (text, succeeded) => SnackBar.show(text, succeeded ? 3000 : 5000, "", undefined, !succeeded)
    }

    function leave() { if (Navigator.isShown(page.pageId)) Navigator.pop() }

    Shortcut {
        sequence: "Esc"
        enabled: page.visible && !leaveDialog.visible
        onActivated: reveal.saved ? page.leave() : leaveDialog.open()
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
            AppText {
                objectName: "revealHeadline"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textStyle: Theme.displayMedium
                text: reveal.headline
            }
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
                    AppText { Layout.fillWidth: true; wrapMode: Text.Wrap; text: reveal.bannerText }
                }
            }
            Rectangle {
                objectName: "tokenOnlyNote"
                visible: reveal.showsTokenOnlyNote
                Layout.fillWidth: true
                implicitHeight: noteRow.implicitHeight + 24
                radius: 8
                color: Qt.alpha(Theme.accent, 0.12)
                border.color: Qt.alpha(Theme.accent, 0.5)
                RowLayout {
                    id: noteRow
                    anchors.fill: parent
                    anchors.margins: 12
                    MaterialIcon { name: "info"; color: Theme.accent }
                    AppText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "Token-only режим: HMAC-подпись не требуется — достаточно URL-токена. Secret сохраните на случай, если позже включите проверку подписи."
                    }
                }
            }
            SecretValueField {
                objectName: "urlField"
                visible: !page.outgoing
                Layout.fillWidth: true
                label: "Webhook URL"
                shownValue: reveal.shownUrl
                valueVisible: reveal.urlVisible
                copied: reveal.urlCopied
                onToggleRequested: reveal.toggleUrlVisible()
                onCopyRequested: reveal.copyUrl()
            }
            SecretValueField {
                objectName: "secretField"
                Layout.fillWidth: true
                label: "Signing Secret"
                shownValue: reveal.shownSecret
                valueVisible: reveal.secretVisible
                copied: reveal.secretCopied
                onToggleRequested: reveal.toggleSecretVisible()
                onCopyRequested: reveal.copySecret()
            }
            AuthButton {
                objectName: "revealTest"
                isPrimary: false
                visible: !page.outgoing
                enabled: !reveal.testing
                iconName: "send"
                text: reveal.testing ? "…" : "Проверить отправку"
                onClicked: reveal.test()
            }
            AppCheckBox {
                objectName: "savedCheck"
                text: reveal.confirmText
                checked: reveal.saved
                onToggled: reveal.saved = checked
            }
            AuthButton {
                objectName: "revealDone"
                Layout.fillWidth: true
                implicitHeight: 50
                text: "Готово"
                enabled: reveal.saved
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
            Button { objectName: "leaveAnyway"; text: "Закрыть"; palette.buttonText: Theme.danger; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
    }
}
