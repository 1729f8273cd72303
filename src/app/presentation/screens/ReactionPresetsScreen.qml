pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Пресеты реакций": the reactions a space offers for quick use, each switched on or off, and new
// ones added. Opened from the space settings by the space's owner and administrators. One change
// at a time: the add button and every switch wait while a change is saving.
Page {
    id: page

    property int pageId: 0
    property string spaceId

    background: Rectangle { color: Theme.components.pageBackground }

    ReactionPresetsModel {
        id: presets
        spaceId: page.spaceId
        onFailed: text => SnackBar.show(text, 4000)
    }

    header: AppBar { title: "Пресеты реакций" }

    BusySpinner {
        objectName: "presetsLoading"
        anchors.centerIn: parent
        visible: presets.loading
        running: visible
    }

    Column {
        objectName: "presetsError"
        anchors.centerIn: parent
        visible: !presets.loading && presets.error !== ""
        spacing: 16
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 48; color: Theme.danger }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: presets.error
            font.pixelSize: 14
            color: Theme.scheme.onSurface
        }
        Button {
            objectName: "presetsRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            flat: true
            onClicked: presets.load()
        }
    }

    Text {
        objectName: "presetsEmpty"
        anchors.centerIn: parent
        visible: !presets.loading && presets.error === "" && presets.empty
        horizontalAlignment: Text.AlignHCenter
        text: "Пресеты не настроены.\nИспользуются пресеты по умолчанию."
        font.pixelSize: 14
        color: Theme.scheme.onSurfaceVariant
    }

    ListView {
        id: list
        objectName: "presetsList"
        anchors.fill: parent
        anchors.margins: 16
        visible: !presets.loading && presets.error === "" && !presets.empty
        clip: true
        model: presets.presets
        delegate: Item {
            id: row
            required property int index
            required property string key
            required property string value
            required property string label
            required property bool isDefault
            required property bool isActive
            width: ListView.view.width
            height: 56
            Rectangle {
                visible: row.index > 0
                width: parent.width
                height: 1
                color: Theme.components.divider
            }
            RowLayout {
                anchors.fill: parent
                spacing: 12
                Text {
                    text: row.value
                    textFormat: Text.PlainText
                    font.family: "Noto Color Emoji"
                    font.pixelSize: 24
                }
                Column {
                    Layout.fillWidth: true
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: row.key
                        font.pixelSize: 14
                        color: Theme.scheme.onSurface
                    }
                    Text {
                        visible: row.label !== ""
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: row.label
                        font.pixelSize: 12
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                Rectangle {
                    visible: row.isDefault
                    implicitWidth: badge.implicitWidth + 10
                    implicitHeight: badge.implicitHeight + 4
                    radius: 4
                    color: Qt.alpha(Theme.scheme.onSurfaceVariant, 0.15)
                    Text { id: badge; anchors.centerIn: parent; text: "по умолч."; font.pixelSize: 11; color: Theme.scheme.onSurfaceVariant }
                }
                Switch {
                    objectName: "presetSwitch_" + row.key
                    Layout.leftMargin: 8
                    palette.dark: Theme.deepAccent
                    checked: row.isActive
                    enabled: !presets.saving
                    // The switch shows what the service confirmed: a press asks, the list answers.
                    onToggled: {
                        checked = Qt.binding(() => row.isActive)
                        presets.toggle(row.key)
                    }
                }
            }
        }
    }

    RoundButton {
        id: addButton
        objectName: "addPreset"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 56
        height: 56
        enabled: !presets.saving
        onClicked: {
            emojiField.text = ""
            keyField.text = ""
            labelField.text = ""
            addDialog.open()
        }
        background: Rectangle { radius: 28; color: Theme.deepAccent; opacity: addButton.enabled ? 1 : 0.5 }
        contentItem: MaterialIcon { name: "add"; size: 24; color: Theme.onAccent }
    }

    Dialog {
        id: addDialog
        objectName: "addPresetDialog"
        padding: 20
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(360, page.width - 32)
        modal: true
        title: "Добавить пресет реакции"
        background: Rectangle { radius: 12; color: Theme.components.dialogBackground }
        header: AppText { text: addDialog.title; textStyle: Theme.displaySmall; padding: 20; bottomPadding: 0 }
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            FieldLabel { text: "Эмодзи" }
            TextField {
                id: emojiField
                objectName: "presetEmoji"
                Layout.fillWidth: true
                placeholderText: "☕"
                font.pixelSize: 24
            }
            FieldLabel { text: "Ключ" }
            TextField {
                id: keyField
                objectName: "presetKey"
                Layout.fillWidth: true
                placeholderText: "coffee"
            }
            FieldLabel { text: "Название (необязательно)" }
            TextField {
                id: labelField
                objectName: "presetLabel"
                Layout.fillWidth: true
                placeholderText: "Coffee break"
            }
        }
        footer: AppDialogButtonBox {
            background: null
            Button {
                objectName: "addPresetCancel"
                text: "Отмена"
                DialogButtonBox.buttonRole: Dialog.RejectRole
            }
            Button {
                objectName: "addPresetConfirm"
                text: "Добавить"
                // Not an accept role: a blank emoji or key keeps the dialog open.
                onClicked: if (presets.add(emojiField.text, keyField.text, labelField.text)) addDialog.close()
            }
        }
    }

    component FieldLabel: Text {
        font.pixelSize: 12
        color: Theme.scheme.onSurfaceVariant
    }
}
