pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Создать опрос": the question and 2 to 10 options. The rules are PollCommandFormModel's.
CommandFormShell {
    id: root

    property bool hasAttachments: false

    title: "Создать опрос"
    iconName: "poll"
    form: poll

    PollCommandFormModel {
        id: poll
        hasAttachments: root.hasAttachments
    }

    // The keyboard's action key goes on to the next field.
    function focusNext(item) {
        const next = item.nextItemInFocusChain(true)
        if (next)
            next.forceActiveFocus()
    }

    AttachmentCommandWarning { width: parent.width; shown: poll.hasAttachments }

    AuthTextField {
        id: question
        objectName: "poll-question-field"
        width: parent.width
        label: "Вопрос"
        hint: "Например, где встречаемся?"
        autofocus: true
        onSubmitted: root.focusNext(question.field)
        Connections {
            target: question.field
            function onTextEdited() { poll.question = question.text }
        }
    }

    AppText {
        text: "Варианты"
        textStyle: Theme.bodyLarge
        font.weight: Font.Bold
    }

    Repeater {
        model: poll.options
        delegate: RowLayout {
            id: option
            required property int index
            required property string optionText
            required property string label
            width: root.bodyWidth
            spacing: 4
            AuthTextField {
                id: optionField
                objectName: "poll-option-field-" + option.index
                Layout.fillWidth: true
                label: option.label
                text: option.optionText
                onSubmitted: root.focusNext(optionField.field)
                Connections {
                    target: optionField.field
                    function onTextEdited() { poll.setOption(option.index, optionField.text) }
                }
            }
            IconButton {
                objectName: "poll-remove-option-" + option.index
                Layout.alignment: Qt.AlignVCenter
                iconName: "remove_circle_outline"
                tip: "Удалить вариант"
                enabled: poll.canRemoveOption
                opacity: enabled ? 1 : 0.4
                onClicked: poll.removeOption(option.index)
            }
        }
    }

    Button {
        id: addOption
        objectName: "poll-add-option"
        text: "Добавить вариант"
        flat: true
        enabled: poll.canAddOption
        onClicked: poll.addOption()
        contentItem: Row {
            spacing: 6
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "add"
                size: 18
                color: addOption.enabled ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: addOption.text
                font: addOption.font
                color: addOption.enabled ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
            }
        }
    }

    FormErrorText { width: parent.width; error: poll.error }
}
