pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The trigger of an outgoing webhook: all messages, a bot's mention or keywords, with the sub-form
// of the chosen mode. The form model holds the values and the keyword rules.
ColumnLayout {
    id: editor

    required property OutgoingWebhookFormModel form

    spacing: 8
    RowLayout {
        spacing: 0
        Repeater {
            model: [{ label: "Все", icon: "inbox" }, { label: "Упоминание", icon: "alternate_email" }, { label: "Слова", icon: "key" }]
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                objectName: "triggerSegment_" + segment.index
                readonly property bool chosen: editor.form.triggerIndex === segment.index
                implicitHeight: 40
                implicitWidth: segmentRow.implicitWidth + 32
                onClicked: editor.form.setTriggerIndex(segment.index)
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
        visible: editor.form.triggerIndex === 0
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textStyle: Theme.bodyMedium
        text: "Webhook получит каждое сообщение в выбранных каналах."
    }
    AppText {
        visible: editor.form.triggerIndex === 1 && editor.form.bots.length === 0
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textStyle: Theme.bodyMedium
        text: "В этом пространстве пока нет ботов. Создайте бота во вкладке «Боты», чтобы использовать режим \"Упоминание\"."
    }
    ComboBox {
        objectName: "mentionBotPicker"
        visible: editor.form.triggerIndex === 1 && editor.form.bots.length > 0
        Layout.fillWidth: true
        model: editor.form.bots
        textRole: "name"
        valueRole: "id"
        displayText: currentIndex >= 0 ? currentText : "Бот для отслеживания упоминаний"
        currentIndex: indexOfValue(editor.form.mentionBotId)
        onActivated: editor.form.setMentionBotId(currentValue)
    }
    ColumnLayout {
        visible: editor.form.triggerIndex === 2
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            AuthTextField {
                id: keywordField
                objectName: "keywordField"
                Layout.fillWidth: true
                hint: "Напр. \"ошибка\", \"alert\""
                prefixIcon: "search"
                field.maximumLength: 100
                onTextChanged: editor.form.clearKeywordError()
                onSubmitted: if (editor.form.addKeyword(text)) text = ""
            }
            IconButton {
                objectName: "addKeyword"
                iconName: "add_circle_outline"
                tip: "Добавить ключевое слово"
                onClicked: if (editor.form.addKeyword(keywordField.text)) keywordField.text = ""
            }
        }
        AppText { objectName: "keywordError"; visible: editor.form.keywordError.length > 0; color: Theme.danger; text: editor.form.keywordError }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: editor.form.keywords
                delegate: Rectangle {
                    id: keywordChip
                    required property string modelData
                    implicitWidth: chipRow.implicitWidth + 12
                    implicitHeight: 30
                    radius: 15
                    color: Qt.alpha(Theme.accent, 0.12)
                    RowLayout {
                        id: chipRow
                        anchors.centerIn: parent
                        AppText { text: keywordChip.modelData }
                        IconButton { iconName: "close"; tip: "Удалить"; onClicked: editor.form.removeKeyword(keywordChip.modelData) }
                    }
                }
            }
        }
        AppText { textStyle: Theme.bodySmall; text: editor.form.keywords.length + " из 20" }
        AppSwitch {
            objectName: "caseSwitch"
            Layout.fillWidth: true
            text: "Учитывать регистр"
            checked: editor.form.caseSensitive
            onToggled: editor.form.caseSensitive = checked
        }
        AppText {
            textStyle: Theme.bodySmall
            text: editor.form.caseSensitive ? "\"Error\" не совпадёт с \"error\"" : "По умолчанию регистр игнорируется"
        }
    }
}
