pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A new bot, or the settings of one ("Редактирование бота"). The rules live in BotFormModel; after
// a create the page gives way to the token's one-time reveal, after an edit it closes.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string botId

    background: Rectangle { color: Theme.components.pageBackground }

    BotFormModel {
        id: formModel
        spaceId: page.spaceId
        botId: page.botId
        onCreated: (botName, token, signingSecret, deliveryMode) => Navigator.replaceCurrent(page.pageId, "BotTokenRevealScreen", {
            botName: botName, token: token, signingSecret: signingSecret, deliveryMode: deliveryMode, regeneration: false
        })
        onUpdated: {
            SnackBar.show("Бот обновлён", 3000)
            if (Navigator.isShown(page.pageId)) Navigator.pop()
        }
    }
    Component.onCompleted: {
        nameField.text = formModel.name
        displayNameField.text = formModel.displayName
        descriptionField.text = formModel.description
        avatarField.text = formModel.avatarUrl
        webhookField.text = formModel.webhookUrl
    }

    header: AppBar { title: formModel.isEditMode ? "Редактирование бота" : "Новый бот" }

    ChannelMultiSelectSheet {
        id: channelSheet
        onChosen: ids => formModel.setChannelIds(ids)
    }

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

            AppText { textStyle: Theme.displaySmall; text: "Основное" }
            AuthTextField {
                id: nameField
                objectName: "botNameField"
                Layout.fillWidth: true
                label: "Системное имя *"
                hint: "deploy-bot"
                prefixIcon: "alternate_email"
                supportingText: "Строчные буквы, цифры и дефис. Например: deploy-bot"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                errorText: text.length > 0 || formModel.formError.length > 0 ? formModel.nameError : ""
                onTextChanged: formModel.name = text
                onSubmitted: displayNameField.field.forceActiveFocus()
            }
            AuthTextField {
                id: displayNameField
                objectName: "botDisplayNameField"
                Layout.fillWidth: true
                label: "Отображаемое имя"
                hint: "Deploy Bot"
                prefixIcon: "badge"
                supportingText: "Имя, которое будет видно в сообщениях"
                field.maximumLength: 80
                onTextChanged: formModel.displayName = text
                onSubmitted: descriptionField.field.forceActiveFocus()
            }
            AuthTextField {
                id: descriptionField
                objectName: "botDescriptionField"
                Layout.fillWidth: true
                label: "Описание"
                hint: "Отправляет уведомления о деплое"
                prefixIcon: "notes"
                field.maximumLength: 500
                onTextChanged: formModel.description = text
                onSubmitted: avatarField.field.forceActiveFocus()
            }
            AuthTextField {
                id: avatarField
                objectName: "botAvatarField"
                Layout.fillWidth: true
                label: "URL аватара"
                hint: "https://example.com/bot.png"
                prefixIcon: "image"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                errorText: formModel.avatarUrlError
                onTextChanged: formModel.avatarUrl = text
            }

            AppText { textStyle: Theme.displaySmall; text: "Доставка событий" }
            RowLayout {
                spacing: 0
                Repeater {
                    model: [{ label: "Опрос", icon: "sync" }, { label: "Webhook", icon: "webhook" }, { label: "Без событий", icon: "block" }]
                    delegate: AbstractButton {
                        id: segment
                        required property var modelData
                        required property int index
                        objectName: "modeSegment_" + segment.index
                        readonly property bool chosen: formModel.modeIndex === segment.index
                        implicitHeight: 40
                        implicitWidth: segmentRow.implicitWidth + 32
                        onClicked: formModel.setModeIndex(segment.index)
                        background: Rectangle {
                            color: segment.chosen ? Qt.alpha(Theme.accent, 0.2) : "transparent"
                            border.color: Theme.components.cardBorder
                        }
                        RowLayout {
                            id: segmentRow
                            anchors.centerIn: parent
                            spacing: 6
                            MaterialIcon { name: segment.modelData.icon }
                            AppText { textStyle: Theme.labelLarge; text: segment.modelData.label }
                        }
                    }
                }
            }
            AppText {
                objectName: "modeExplanation"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textStyle: Theme.bodyMedium
                text: formModel.modeExplanation
            }
            AuthTextField {
                id: webhookField
                objectName: "botWebhookField"
                Layout.fillWidth: true
                visible: formModel.showsWebhookUrl
                label: "URL webhook *"
                hint: "https://bots.example.com/quorvalin/events"
                prefixIcon: "link"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                errorText: text.length > 0 || formModel.formError.length > 0 ? formModel.webhookUrlError : ""
                onTextChanged: formModel.webhookUrl = text
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: formModel.showsEvents
                spacing: 8
                AppText { textStyle: Theme.displaySmall; text: "События" }
                EventTypesMultiSelect { Layout.fillWidth: true; form: formModel }
                AppText {
                    objectName: "eventsRequired"
                    visible: formModel.requiresEventTypeSelection
                    color: Theme.danger
                    text: "Выберите хотя бы одно событие"
                }
                AppText {
                    visible: !formModel.requiresEventTypeSelection && formModel.preservesExistingEventTypes
                    textStyle: Theme.bodyMedium
                    text: "Текущий список событий будет сохранён без изменений"
                }
                AppText { textStyle: Theme.displaySmall; text: "Каналы" }
                AppText { textStyle: Theme.bodyMedium; text: formModel.channelsLine }
                AbstractButton {
                    objectName: "channelPicker"
                    Layout.fillWidth: true
                    implicitHeight: 48
                    onClicked: channelSheet.openWith(formModel.textChannels, formModel.channelIds)
                    background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.components.cardBorder }
                    contentItem: RowLayout {
                        spacing: 8
                        MaterialIcon { Layout.leftMargin: 12; name: "tag" }
                        AppText { Layout.fillWidth: true; text: formModel.channelPickerText }
                        MaterialIcon { Layout.rightMargin: 12; name: "arrow_forward" }
                    }
                }
            }

            ErrorMessageBanner {
                objectName: "botFormError"
                Layout.fillWidth: true
                visible: formModel.formError.length > 0
                message: formModel.formError
            }
            AuthButton {
                objectName: "botSubmit"
                Layout.fillWidth: true
                implicitHeight: 50
                text: formModel.isEditMode ? "Сохранить" : "Создать бота"
                isLoading: formModel.isSubmitting
                enabled: formModel.canSubmit
                onClicked: formModel.submit()
            }
        }
    }
}
