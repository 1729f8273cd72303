pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// One field of a bot's form: the control of its kind (the others hidden) and the bot's or the
// form's message for it. Edits go to the form, which keeps the values.
Column {
    id: fieldItem

    property InteractiveModalForm form: null
    property bool busy: false
    required property int index
    required property string fieldId
    required property string kind
    required property string label
    required property string placeholder
    required property string text
    required property bool checked
    required property var optionLabels
    required property int chosenIndex
    required property string error
    width: parent ? parent.width : 0
    spacing: 4

    AuthTextField {
        objectName: "modalTextField"
        visible: fieldItem.kind === "text"
        width: fieldItem.width
        label: fieldItem.label
        hint: fieldItem.placeholder
        enabled: !fieldItem.busy
        text: fieldItem.text
        errorText: fieldItem.error
        onTextChanged: if (fieldItem.form) fieldItem.form.setText(fieldItem.index, text)
    }

    AppCheckBox {
        objectName: "modalCheckBox"
        visible: fieldItem.kind === "checkbox"
        width: fieldItem.width
        text: fieldItem.label
        enabled: !fieldItem.busy
        checked: fieldItem.checked
        onToggled: fieldItem.form.setChecked(fieldItem.index, checked)
    }

    AppText {
        visible: fieldItem.kind === "select"
        text: fieldItem.label
        textFormat: Text.PlainText
        textStyle: Theme.bodyLarge
        font.weight: Font.Bold
    }
    ComboBox {
        objectName: "modalSelect"
        visible: fieldItem.kind === "select"
        width: fieldItem.width
        enabled: !fieldItem.busy
        model: fieldItem.optionLabels
        currentIndex: fieldItem.chosenIndex
        displayText: currentIndex < 0 ? "Выберите" : currentText
        onActivated: index => fieldItem.form.choose(fieldItem.index, index)
    }
    AppText {
        objectName: "modalFieldError"
        // The text field shows its own message under itself.
        visible: fieldItem.kind !== "text" && fieldItem.error.length > 0
        width: fieldItem.width
        text: fieldItem.error
        textFormat: Text.PlainText
        textStyle: Theme.bodySmall
        color: Theme.danger
        wrapMode: Text.Wrap
    }
}
