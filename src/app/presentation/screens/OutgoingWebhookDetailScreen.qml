pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One outgoing webhook, always as the holder lists it: health, address, events, trigger,
// channels, context, and the actions (switch, test, new signing secret, delivery log, delete).
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string webhookId

    background: Rectangle { color: Theme.components.pageBackground }

    OutgoingWebhookDetailModel {
        id: detail
        spaceId: page.spaceId
        webhookId: page.webhookId
        onNotice: (text, succeeded) => SnackBar.show(text, succeeded ? 4000 : 5000, "", undefined, !succeeded)
        onRotated: (webhookName, signingSecret) => {
            if (Navigator.isShown(page.pageId))
                Navigator.push("WebhookSecretRevealScreen", { outgoing: true, webhookName: webhookName, signingSecret: signingSecret, rotation: true })
        }
        onDeleted: if (Navigator.isShown(page.pageId)) Navigator.pop()
    }
    Component.onCompleted: detail.open()
    // Back from the reveal page of a rotation: the actions are free again.
    onVisibleChanged: if (visible && detail.rotating) detail.rotationShown()

    readonly property color healthColor: detail.healthTone === "success" ? Theme.success
                                       : detail.healthTone === "warning" ? Theme.warning : Theme.scheme.onSurfaceVariant

    header: AppBar {
        title: detail.name
        IconButton {
            objectName: "outgoingEdit"
            iconName: "edit"
            iconColor: Theme.components.appBarForeground
            tip: "Редактировать"
            enabled: !detail.busy && detail.found
            onClicked: Navigator.push("OutgoingWebhookCreateScreen", { spaceId: page.spaceId, webhookId: page.webhookId })
        }
    }

    BusySpinner { anchors.centerIn: parent; visible: !detail.found; running: visible }

    Flickable {
        anchors.fill: parent
        visible: detail.found
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(680, parent.width - 32)
            x: (parent.width - width) / 2
            y: 16
            spacing: 10

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: healthColumn.implicitHeight + 24
                radius: 8
                color: Qt.alpha(page.healthColor, 0.08)
                border.color: Qt.alpha(page.healthColor, 0.3)
                ColumnLayout {
                    id: healthColumn
                    anchors.fill: parent
                    anchors.margins: 12
                    RowLayout {
                        Rectangle { implicitWidth: 10; implicitHeight: 10; radius: 5; color: page.healthColor }
                        AppText { objectName: "healthText"; fallbackColor: page.healthColor; text: detail.healthText }
                    }
                    AppText { visible: detail.description.length > 0; Layout.fillWidth: true; wrapMode: Text.Wrap; textStyle: Theme.bodySmall; text: detail.description }
                }
            }

            AppText { textStyle: Theme.displaySmall; text: "URL" }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: urlRow.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.color: Theme.components.cardBorder
                RowLayout {
                    id: urlRow
                    anchors.fill: parent
                    anchors.margins: 8
                    TextEdit { Layout.fillWidth: true; readOnly: true; selectByMouse: true; wrapMode: TextEdit.WrapAnywhere; font.family: Theme.monoFamily; color: Theme.scheme.onSurface; text: detail.url }
                    IconButton {
                        iconName: "content_copy"
                        tip: "Скопировать URL"
                        onClicked: { detail.copyUrl(); SnackBar.show("URL скопирован", 2000) }
                    }
                }
            }

            AppText { textStyle: Theme.displaySmall; text: "События" }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: detail.eventLabels
                    delegate: Rectangle {
                        required property string modelData
                        implicitWidth: eventText.implicitWidth + 16
                        implicitHeight: eventText.implicitHeight + 8
                        radius: 6
                        color: Qt.alpha(Theme.accent, 0.1)
                        AppText { id: eventText; anchors.centerIn: parent; fallbackColor: Theme.accent; text: parent.modelData }
                    }
                }
            }

            AppText { textStyle: Theme.displaySmall; text: "Триггер" }
            AppText { objectName: "triggerSummary"; Layout.fillWidth: true; wrapMode: Text.Wrap; textStyle: Theme.bodyMedium; text: detail.triggerSummary }

            AppText { textStyle: Theme.displaySmall; text: "Каналы" }
            AppText { visible: detail.channelNames.length === 0; textStyle: Theme.bodyMedium; text: "Все каналы пространства" }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: detail.channelNames
                    delegate: Rectangle {
                        required property string modelData
                        implicitWidth: channelText.implicitWidth + 16
                        implicitHeight: channelText.implicitHeight + 8
                        radius: 6
                        color: Theme.appColors.secondaryBackground
                        AppText { id: channelText; anchors.centerIn: parent; text: "# " + parent.modelData }
                    }
                }
            }

            AppText { visible: detail.contextLine.length > 0; textStyle: Theme.displaySmall; text: "Контекст" }
            AppText { visible: detail.contextLine.length > 0; textStyle: Theme.bodyMedium; text: detail.contextLine }

            AppText { textStyle: Theme.displaySmall; text: "Действия" }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: switchColumn.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.color: Theme.components.cardBorder
                ColumnLayout {
                    id: switchColumn
                    anchors.fill: parent
                    anchors.margins: 8
                    AppSwitch {
                        objectName: "outgoingActiveSwitch"
                        Layout.fillWidth: true
                        text: detail.isActive ? "Активен" : "Отключён"
                        checked: detail.isActive
                        enabled: !detail.busy
                        onToggled: { checked = Qt.binding(() => detail.isActive); detail.toggleActive() }
                    }
                    AppText {
                        visible: detail.autoDisabled
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        fallbackColor: Theme.warning
                        text: "Автоотключён после ошибок — включите снова, если проблема на принимающей стороне решена"
                    }
                }
            }
            AuthButton {
                objectName: "outgoingTest"
                isPrimary: false
                Layout.fillWidth: true
                enabled: !detail.busy && !detail.testing
                iconName: "send"
                text: detail.testing ? "…" : "Проверить отправку"
                onClicked: detail.test()
            }
            AuthButton {
                objectName: "outgoingRotate"
                isPrimary: false
                Layout.fillWidth: true
                enabled: !detail.busy
                iconName: "refresh"
                text: detail.rotating ? "…" : "Сбросить signing secret"
                onClicked: rotateDialog.open()
            }
            AuthButton {
                objectName: "outgoingLogs"
                isPrimary: false
                Layout.fillWidth: true
                iconName: "list"
                text: "Журнал доставок"
                onClicked: Navigator.push("OutgoingWebhookDeliveryLogsScreen", { spaceId: page.spaceId, webhookId: page.webhookId })
            }
            Button {
                objectName: "outgoingDelete"
                Layout.fillWidth: true
                enabled: !detail.busy
                icon.name: "delete"
                palette.buttonText: Theme.danger
                text: detail.deleting ? "…" : "Удалить webhook"
                onClicked: deleteDialog.open()
            }
        }
    }

    // A new secret stops the old one at once, so it is asked for as the token rotations are.
    Dialog {
        id: rotateDialog
        objectName: "rotateSecretDialog"
        anchors.centerIn: parent
        modal: true
        title: "Сбросить signing secret?"
        width: Math.min(420, page.width - 32)
        onAccepted: detail.rotateSecret()
        ColumnLayout {
            anchors.fill: parent
            AppText {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Текущий secret перестанет работать немедленно. Новый secret будет показан один раз."
            }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "confirmRotateSecret"; text: "Сбросить"; palette.buttonText: Theme.danger; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
    }

    Dialog {
        id: deleteDialog
        anchors.centerIn: parent
        modal: true
        title: "Удалить webhook?"
        width: Math.min(420, page.width - 32)
        onAccepted: detail.remove()
        ColumnLayout {
            anchors.fill: parent
            AppText { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: detail.deleteQuestion }
        }
        footer: AppDialogButtonBox {
            Button { text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "confirmDelete"; text: "Удалить"; palette.buttonText: Theme.danger; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
    }
}
