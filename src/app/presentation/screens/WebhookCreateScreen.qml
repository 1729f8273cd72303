pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A new incoming webhook, or the settings of one. The rules live in WebhookFormModel; after a
// create the page gives way to the one-time reveal of its address and secret, after an edit it
// closes.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string webhookId

    background: Rectangle { color: Theme.components.pageBackground }

    WebhookFormModel {
        id: formModel
        spaceId: page.spaceId
        webhookId: page.webhookId
        onCreated: (webhookName, webhookUrl, signingSecret, webhookId, channelName, requireSignature) =>
            Navigator.replaceCurrent(page.pageId, "WebhookSecretRevealScreen", {
                webhookName: webhookName, webhookUrl: webhookUrl, signingSecret: signingSecret, webhookId: webhookId,
                spaceId: page.spaceId, channelName: channelName, rotation: false, requireSignature: requireSignature
            })
        onUpdated: {
            SnackBar.show("Webhook обновлён", 4000)
            if (Navigator.isShown(page.pageId)) Navigator.pop()
        }
    }
    Component.onCompleted: {
        nameField.text = formModel.name
        descriptionField.text = formModel.description
        iconUrlField.text = formModel.iconUrl
    }

    header: AppBar { title: formModel.isEditMode ? "Редактировать webhook" : "Создать webhook" }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(680, parent.width - 32)
            x: (parent.width - width) / 2
            y: 24
            spacing: 12

            AuthTextField {
                id: nameField
                objectName: "webhookNameField"
                Layout.fillWidth: true
                label: "Название *"
                hint: "GitHub CI, Grafana Alerts, Sentry..."
                prefixIcon: "webhook"
                field.maximumLength: 80
                errorText: text.length > 0 ? formModel.nameError : ""
                onTextChanged: formModel.name = text
                onSubmitted: descriptionField.field.forceActiveFocus()
            }
            AppText { textStyle: Theme.labelLarge; text: "Канал *" }
            AbstractButton {
                id: channelSelector
                objectName: "channelSelector"
                Layout.fillWidth: true
                implicitHeight: 48
                onClicked: channelMenu.open()
                background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.components.cardBorder }
                contentItem: RowLayout {
                    spacing: 8
                    MaterialIcon { Layout.leftMargin: 12; name: formModel.channelId.length > 0 ? "tag" : "chat_bubble_outline" }
                    AppText {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: formModel.channelName.length > 0 ? formModel.channelName : "Выберите канал..."
                    }
                    MaterialIcon { Layout.rightMargin: 12; name: "arrow_drop_down" }
                }
                AppMenu {
                    id: channelMenu
                    y: channelSelector.height
                    width: Math.max(288, channelSelector.width)
                    AppMenuItem {
                        visible: formModel.textChannels.length === 0
                        height: visible ? implicitHeight : 0
                        enabled: false
                        text: "Нет доступных каналов"
                    }
                    Repeater {
                        model: formModel.textChannels
                        delegate: AppMenuItem {
                            required property var modelData
                            objectName: "channelOption_" + modelData.id
                            text: (modelData.id === formModel.channelId ? "✓ " : "") + (modelData.isPublic ? "# " : "🔒 ") + modelData.name
                            onTriggered: formModel.chooseChannel(modelData.id, modelData.name)
                        }
                    }
                }
            }
            AuthTextField {
                id: descriptionField
                objectName: "webhookDescriptionField"
                Layout.fillWidth: true
                label: "Описание"
                hint: "Опишите для чего этот webhook"
                prefixIcon: "notes"
                field.maximumLength: 500
                onTextChanged: formModel.description = text
            }
            AppText { textStyle: Theme.labelLarge; text: "Иконка (опционально)" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: formModel.presetEmojis
                    delegate: AbstractButton {
                        id: emojiTile
                        required property string modelData
                        required property int index
                        readonly property bool chosen: formModel.emoji === emojiTile.modelData
                        objectName: "emoji_" + emojiTile.index
                        implicitWidth: 40
                        implicitHeight: 40
                        onClicked: formModel.tapEmoji(emojiTile.modelData)
                        background: Rectangle {
                            radius: 8
                            color: emojiTile.chosen ? Qt.alpha(Theme.accent, 0.15) : "transparent"
                            border.color: emojiTile.chosen ? Theme.accent : Theme.components.cardBorder
                        }
                        AppText { anchors.centerIn: parent; font.pixelSize: 20; text: emojiTile.modelData }
                    }
                }
            }
            AuthTextField {
                id: iconUrlField
                objectName: "webhookIconUrlField"
                Layout.fillWidth: true
                label: "Или URL иконки"
                hint: "https://example.com/icon.png"
                prefixIcon: "image"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                onTextChanged: formModel.iconUrl = text
            }
            ColumnLayout {
                visible: !formModel.isEditMode
                Layout.fillWidth: true
                spacing: 8
                AppText { textStyle: Theme.displaySmall; text: "Безопасность" }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: securityColumn.implicitHeight + 24
                    radius: 8
                    color: "transparent"
                    border.color: Theme.components.cardBorder
                    ColumnLayout {
                        id: securityColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        AppSwitch {
                            objectName: "signatureSwitch"
                            Layout.fillWidth: true
                            text: "Требовать HMAC-подпись"
                            checked: formModel.requireSignature
                            onToggled: formModel.requireSignature = checked
                        }
                        AppText { Layout.fillWidth: true; wrapMode: Text.Wrap; textStyle: Theme.bodySmall; text: formModel.signatureHint }
                    }
                }
            }
            ErrorMessageBanner {
                objectName: "webhookFormError"
                Layout.fillWidth: true
                visible: formModel.formError.length > 0
                message: formModel.formError
            }
            AuthButton {
                objectName: "webhookSubmit"
                Layout.fillWidth: true
                implicitHeight: 50
                text: formModel.isEditMode ? "Сохранить" : "Создать webhook"
                isLoading: formModel.isSubmitting
                enabled: formModel.canSubmit
                onClicked: formModel.submit()
            }
        }
    }
}
