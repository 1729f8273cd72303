import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Переименовать тред": one field filled with the current title; "Сохранить" or Enter hands the
// typed text on (the rule of what is sent lives in C++), "Отмена" or Escape closes.
Dialog {
    id: dialog

    property string threadId
    property string currentTitle
    signal submitted(string threadId, string typed, string currentTitle)

    function ask(id: string, title: string) {
        dialog.threadId = id
        dialog.currentTitle = title
        field.text = title
        dialog.open()
        field.forceActiveFocus()
        field.selectAll()
    }
    function save() {
        dialog.close()
        dialog.submitted(dialog.threadId, field.text, dialog.currentTitle)
    }

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    width: 360
    title: "Переименовать тред"

    ColumnLayout {
        anchors.fill: parent
        TextField {
            id: field
            objectName: "threadTitleField"
            Layout.fillWidth: true
            placeholderText: "Название треда"
            onAccepted: dialog.save()
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { text: "Отмена"; flat: true; onClicked: dialog.close() }
            Button { objectName: "saveThreadTitle"; text: "Сохранить"; onClicked: dialog.save() }
        }
    }
}
