pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A new outgoing webhook, or the settings of one: name, address, events, trigger, channels and
// context. The rules live in OutgoingWebhookFormModel; after a create the page gives way to the
// one-time reveal of the signing secret, after an edit it closes.
Page {
    id: page

    property int pageId: 0
    property string spaceId
    property string webhookId

    background: Rectangle { color: Theme.components.pageBackground }

    OutgoingWebhookFormModel {
        id: formModel
        spaceId: page.spaceId
        webhookId: page.webhookId
        onCreated: (webhookName, signingSecret) => Navigator.replaceCurrent(page.pageId, "WebhookSecretRevealScreen", {
            outgoing: true, webhookName: webhookName, signingSecret: signingSecret, rotation: false
        })
        onUpdated: {
            SnackBar.show("Webhook обновлён", 4000)
            if (Navigator.isShown(page.pageId)) Navigator.pop()
        }
    }
    Component.onCompleted: {
        nameField.text = formModel.name
        descriptionField.text = formModel.description
        urlField.text = formModel.url
    }

    header: AppBar { title: formModel.isEditMode ? "Редактирование webhook" : "Новый исходящий webhook" }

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
                objectName: "outgoingNameField"
                Layout.fillWidth: true
                label: "Название *"
                hint: "CI Deploy Notifier"
                prefixIcon: "outbox"
                field.maximumLength: 80
                errorText: text.length > 0 || formModel.formError.length > 0 ? formModel.nameError : ""
                onTextChanged: formModel.name = text
                onSubmitted: descriptionField.field.forceActiveFocus()
            }
            AuthTextField {
                id: descriptionField
                objectName: "outgoingDescriptionField"
                Layout.fillWidth: true
                label: "Описание"
                hint: "Зачем нужен этот webhook"
                prefixIcon: "notes"
                field.maximumLength: 500
                errorText: formModel.descriptionError
                onTextChanged: formModel.description = text
                onSubmitted: urlField.field.forceActiveFocus()
            }
            AppText { textStyle: Theme.displaySmall; text: "Доставка" }
            AuthTextField {
                id: urlField
                objectName: "outgoingUrlField"
                Layout.fillWidth: true
                label: "URL *"
                hint: "https://receiver.example.com/hooks/quorvalin"
                prefixIcon: "link"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                errorText: text.length > 0 || formModel.formError.length > 0 ? formModel.urlError : ""
                onTextChanged: formModel.url = text
            }
            AppSwitch {
                objectName: "outgoingActiveSwitch"
                Layout.fillWidth: true
                text: formModel.active ? "Активен" : "Отключён"
                checked: formModel.active
                onToggled: formModel.active = checked
            }
            AppText { textStyle: Theme.bodySmall; text: formModel.active ? "События отправляются на URL." : "События не отправляются." }

            AppText { textStyle: Theme.displaySmall; text: "События" }
            AppText { textStyle: Theme.bodyMedium; text: "Выберите, какие события отправлять" }
            EventTypesMultiSelect { Layout.fillWidth: true; form: formModel }
            AppText { objectName: "eventsRequired"; visible: formModel.noEventsSelected; color: Theme.danger; text: "Выберите хотя бы одно событие" }

            ColumnLayout {
                objectName: "triggerSection"
                visible: formModel.supportsTrigger
                Layout.fillWidth: true
                spacing: 8
                AppText { textStyle: Theme.displaySmall; text: "Триггер" }
                AppText {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textStyle: Theme.bodyMedium
                    text: "Применяется к событиям о сообщениях. Другие события доставляются как есть."
                }
                TriggerConfigEditor { Layout.fillWidth: true; form: formModel }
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

            AppText { textStyle: Theme.displaySmall; text: "Контекст сообщений" }
            AppSwitch {
                objectName: "contextSwitch"
                Layout.fillWidth: true
                text: "Отправлять предыдущие сообщения"
                checked: formModel.includeContext
                onToggled: formModel.includeContext = checked
            }
            AppText { textStyle: Theme.bodySmall; text: "Помогает AI-ботам понимать контекст события." }
            AppText { visible: formModel.includeContext; text: "Сообщений до события: " + formModel.contextSize }
            Slider {
                objectName: "contextSlider"
                visible: formModel.includeContext
                Layout.fillWidth: true
                from: 1
                to: 50
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: formModel.contextSize
                onMoved: formModel.contextSize = Math.round(value)
            }

            ErrorMessageBanner {
                objectName: "outgoingFormError"
                Layout.fillWidth: true
                visible: formModel.formError.length > 0
                message: formModel.formError
            }
            AuthButton {
                objectName: "outgoingSubmit"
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
