pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The author filter's chooser: members found by name, a tap picks one; "Сбросить" clears the filter
// (offered when one is set), "Отмена" leaves it as it was.
Dialog {
    id: dialog
    objectName: "fromUserPicker"

    property MainScreenModel host: null
    property string currentName: ""
    signal picked(string value)

    function openWith(name: string) {
        currentName = name
        nameField.text = name
        picker.setText(name)
        open()
        nameField.forceActiveFocus()
    }

    title: "Фильтр по пользователю"
    modal: true
    anchors.centerIn: parent
    width: 380

    FromUserPickerModel {
        id: picker
        host: dialog.host
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        TextField {
            id: nameField
            objectName: "pickerField"
            Layout.fillWidth: true
            placeholderText: "Имя, ФИО или @username"
            onTextEdited: picker.setText(text)
        }
        ProgressBar { Layout.fillWidth: true; indeterminate: true; visible: picker.isLoading }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: 240
            clip: true
            model: picker.members
            delegate: AbstractButton {
                id: memberRow
                required property string displayName
                required property string username
                required property string avatarUrl
                width: ListView.view.width
                implicitHeight: 44
                hoverEnabled: true
                onClicked: {
                    dialog.picked(memberRow.username)
                    dialog.close()
                }
                contentItem: Row {
                    spacing: 8
                    UserAvatar { anchors.verticalCenter: parent.verticalCenter; size: 28; url: memberRow.avatarUrl; name: memberRow.displayName }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: memberRow.displayName; color: Theme.scheme.onSurface }
                        Text { text: "@" + memberRow.username; color: Theme.appColors.mutedText; font.pixelSize: 12 }
                    }
                }
                background: Rectangle { color: memberRow.hovered ? Theme.hoverOverlay : "transparent" }
            }
            Text {
                anchors.centerIn: parent
                visible: picker.hint.length > 0
                text: picker.hint
                color: Theme.appColors.mutedText
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                visible: dialog.currentName.length > 0
                text: "Сбросить"
                onClicked: {
                    dialog.picked("")
                    dialog.close()
                }
            }
            Button { text: "Отмена"; onClicked: dialog.close() }
        }
    }
}
