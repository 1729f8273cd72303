pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One incoming webhook: status and push switches, its authorisation mode, deliveries, test send,
// history, edit, token rotation and delete. The rules live in WebhookDetailModel.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string webhookId

    background: Rectangle { color: Theme.components.pageBackground }

    WebhookDetailModel {
        id: detail
        spaceId: page.spaceId
        webhookId: page.webhookId
        onNotice: (text, succeeded) => SnackBar.show(text, succeeded ? 4000 : 5000, "", undefined, !succeeded)
        onRotated: (webhookName, webhookUrl, signingSecret, requireSignature) => {
            if (Navigator.isShown(page.pageId))
                Navigator.push("WebhookSecretRevealScreen", {
                    webhookName: webhookName, webhookUrl: webhookUrl, signingSecret: signingSecret, webhookId: page.webhookId,
                    spaceId: page.spaceId, channelName: "", rotation: true, requireSignature: requireSignature
                })
        }
        onDeleted: {
            if (Navigator.isShown(page.pageId)) Navigator.pop()
            SnackBar.show("Webhook удалён", 4000)
        }
    }
    // Back from the form or a reveal page: the holder may hold a newer copy.
    onVisibleChanged: if (visible) detail.refresh()

    header: AppBar {
        title: detail.name
        IconButton {
            objectName: "webhookMenuButton"
            iconName: "more_vert"
            iconColor: Theme.components.appBarForeground
            onClicked: menu.open()
            AppMenu {
                id: menu
                AppMenuItem { text: "Редактировать"; onTriggered: Navigator.push("WebhookCreateScreen", { spaceId: page.spaceId, webhookId: page.webhookId }) }
                AppMenuItem { objectName: "rotateItem"; text: "Обновить токен"; onTriggered: rotateDialog.open() }
                AppMenuItem { text: "Удалить"; palette.windowText: Theme.danger; onTriggered: deleteDialog.open() }
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(680, parent.width - 32)
            x: (parent.width - width) / 2
            y: 16
            spacing: 8

            Rectangle {
                objectName: "autoDisabledBanner"
                visible: detail.autoDisabled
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
                    ColumnLayout {
                        Layout.fillWidth: true
                        AppText { textStyle: Theme.labelLarge; fallbackColor: Theme.warning; text: "Автоматически отключён" }
                        AppText { text: detail.consecutiveFailures + " ошибок подряд" }
                    }
                    Button { flat: true; text: "Включить"; onClicked: detail.setActive(true) }
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 16
                rowSpacing: 10
                AppText { textStyle: Theme.bodyMedium; text: "Статус" }
                RowLayout {
                    AppText {
                        Layout.fillWidth: true
                        fallbackColor: detail.isActive ? Theme.success : Theme.scheme.onSurfaceVariant
                        text: detail.isActive ? "Активен" : "Отключён"
                    }
                    AppSwitch { objectName: "activeSwitch"; checked: detail.isActive; onToggled: detail.setActive(checked) }
                }
                AppText { visible: detail.description.length > 0; textStyle: Theme.bodyMedium; text: "Описание" }
                AppText { visible: detail.description.length > 0; Layout.fillWidth: true; wrapMode: Text.Wrap; text: detail.description }
                AppText { textStyle: Theme.bodyMedium; text: "Push-уведомления" }
                RowLayout {
                    AppText {
                        Layout.fillWidth: true
                        fallbackColor: detail.pushOn ? Theme.scheme.onSurface : Theme.scheme.onSurfaceVariant
                        text: detail.pushOn ? "Включены для @mention" : "Выключены"
                    }
                    AppSwitch { objectName: "pushSwitch"; checked: detail.pushOn; onToggled: detail.setPush(checked) }
                }
                AppText { textStyle: Theme.bodyMedium; text: "Режим авторизации" }
                RowLayout {
                    MaterialIcon { name: detail.requireSignature ? "lock" : "lock_open"; size: 16; color: Theme.warning }
                    AppText {
                        fallbackColor: Theme.warning
                        text: detail.requireSignature ? "HMAC-подпись обязательна" : "Token-only (подпись не требуется)"
                    }
                }
                AppText { visible: detail.consecutiveFailures > 0 && !detail.autoDisabled; textStyle: Theme.bodyMedium; text: "Ошибки подряд" }
                AppText { visible: detail.consecutiveFailures > 0 && !detail.autoDisabled; fallbackColor: Theme.warning; text: detail.consecutiveFailures }
                AppText { textStyle: Theme.bodyMedium; text: "Последняя доставка" }
                AppText { objectName: "lastDelivery"; text: detail.lastDelivery }
                AppText { textStyle: Theme.bodyMedium; text: "Создан" }
                AppText { text: detail.created }
                AppText { visible: detail.tokenPrefix.length > 0; textStyle: Theme.bodyMedium; text: "URL токен" }
                AppText { visible: detail.tokenPrefix.length > 0; font.family: Theme.monoFamily; text: "..." + detail.tokenPrefix }
            }

            AuthButton {
                objectName: "webhookTest"
                isPrimary: false
                Layout.fillWidth: true
                enabled: !detail.testing
                iconName: "send"
                text: detail.testing ? "…" : "Проверить отправку"
                onClicked: detail.test()
            }
            AuthButton {
                objectName: "webhookHistory"
                isPrimary: false
                Layout.fillWidth: true
                iconName: "history"
                text: "История доставок"
                onClicked: Navigator.push("WebhookDeliveryLogsScreen", { spaceId: page.spaceId, webhookId: page.webhookId, webhookName: detail.name })
            }
        }
    }

    Dialog {
        id: rotateDialog
        objectName: "rotateDialog"
        anchors.centerIn: parent
        modal: true
        title: "Обновить токен?"
        width: Math.min(420, page.width - 32)
        onAccepted: detail.rotateToken()
        ColumnLayout {
            anchors.fill: parent
            AppText { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Старый URL перестанет работать немедленно." }
            AppText { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Все внешние сервисы потеряют доступ. Нужно будет обновить URL в настройках." }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "confirmRotate"; text: "Обновить токен"; palette.buttonText: Theme.danger; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
    }

    Dialog {
        id: deleteDialog
        anchors.centerIn: parent
        modal: true
        title: "Удалить \"" + detail.name + "\"?"
        width: Math.min(420, page.width - 32)
        onAccepted: detail.remove()
        ColumnLayout {
            anchors.fill: parent
            AppText { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "URL перестанет работать. Журнал доставки будет удалён. Действие нельзя отменить." }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "confirmDelete"; text: "Удалить"; palette.buttonText: Theme.danger; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
    }
}
