pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Vintorra

// A new sound for the space, a new file for a sound whose processing failed, or the name, emoji and
// volume of one: pick a file, see its waveform, choose the fragment and listen to it, name it and
// give it an emoji. The page prepares the file (trims it when the fragment is not the whole file)
// and hands the result to the management page's holder.
Page {
    id: page
    objectName: "soundEditorPage"

    property int pageId: 0
    property SoundboardManagementProvider provider
    property string soundId
    property bool reupload: false
    // A failed attempt's result and its failure, when the management page reopens the editor.
    property var draft: ({})
    property string initialError

    readonly property alias editor: editorModel

    background: Rectangle { color: Theme.components.pageBackground }

    SoundEditorModel {
        id: editorModel
        provider: page.provider
        reupload: page.reupload
        soundId: page.soundId
        draft: page.draft
        initialError: page.initialError
        onNotice: text => SnackBar.show(text, 4000)
        onPrepared: result => {
            if (editorModel.editMode) page.provider.edit(page.soundId, result)
            else if (editorModel.reupload) page.provider.replace(page.soundId, result)
            else page.provider.add(result)
            if (page.pageId === 0 || Navigator.isShown(page.pageId)) Navigator.pop()
        }
    }
    Component.onCompleted: {
        nameField.text = editorModel.name
        emojiField.text = editorModel.emoji
    }

    FileDialog {
        id: picker
        title: "Выберите аудиофайл"
        onAccepted: editorModel.pickFile(String(picker.selectedFile))
    }

    header: AppBar { title: editorModel.title }

    // The emoji sheet: a choice replaces the field's text and closes it; closing it otherwise
    // leaves the field as it was.
    Popup {
        id: emojiSheet
        objectName: "soundEmojiSheet"
        parent: Overlay.overlay
        modal: true
        width: parent ? parent.width : 0
        height: parent ? parent.height * 0.42 : 0
        x: 0
        y: parent ? parent.height - height : 0
        padding: 0
        background: Rectangle {
            color: Theme.scheme.surface
            radius: 16
            // Only the top corners are round.
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
        }
        // Its parts are named, so it is made at once rather than deferred; no style replaces it.
        contentItem: Item { // qmllint disable
            Rectangle {
                id: handle
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 32
                height: 4
                radius: 2
                color: Theme.scheme.outlineVariant
            }
            EmojiInputPanelBody {
                anchors.top: handle.bottom
                anchors.topMargin: 8
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                onSelected: emoji => {
                    emojiField.text = emoji
                    emojiField.field.cursorPosition = emoji.length
                    emojiSheet.close()
                }
            }
        }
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

            Rectangle {
                visible: editorModel.errorText.length > 0
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 16
                radius: 8
                color: Qt.alpha(Theme.scheme.error, 0.08)
                border.color: Theme.scheme.error
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 8
                    MaterialIcon { name: "error_outline"; color: Theme.scheme.error }
                    AppText {
                        objectName: "soundEditorError"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: editorModel.errorText
                    }
                }
            }

            AbstractButton {
                id: fileRow
                objectName: "soundFilePicker"
                visible: !editorModel.editMode
                Layout.fillWidth: true
                implicitHeight: 56
                onClicked: picker.open()
                background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.components.cardBorder }
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon { Layout.leftMargin: 12; name: "audio_file" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        AppText {
                            objectName: "soundFileName"
                            Layout.fillWidth: true
                            elide: Text.ElideMiddle
                            textFormat: Text.PlainText
                            text: editorModel.hasFile ? editorModel.fileName : "Выберите аудиофайл"
                        }
                        AppText {
                            textStyle: Theme.bodySmall
                            color: Theme.appColors.mutedText
                            text: editorModel.hasFile ? editorModel.mimeType : "Можно прослушать перед отправкой"
                        }
                    }
                    IconButton {
                        objectName: "soundFilePreview"
                        visible: editorModel.hasFile
                        iconName: editorModel.previewing ? "stop" : "play_arrow"
                        tip: "Прослушать локально"
                        onClicked: editorModel.togglePreview()
                    }
                    IconButton { Layout.rightMargin: 8; iconName: "folder_open"; tip: "Выбрать файл"; onClicked: picker.open() }
                }
            }

            Rectangle {
                objectName: "soundRequirements"
                visible: editorModel.requirements.length > 0
                Layout.fillWidth: true
                implicitHeight: requirementColumn.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.color: Theme.components.cardBorder
                ColumnLayout {
                    id: requirementColumn
                    anchors.fill: parent
                    anchors.margins: 8
                    AppText { textStyle: Theme.labelLarge; text: "Требования к звуку" }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: editorModel.requirements
                            delegate: Rectangle {
                                id: chip
                                required property var modelData
                                objectName: "sound_requirement_" + modelData.id + "_" + (modelData.failing ? "error" : "ok")
                                implicitWidth: chipText.implicitWidth + 16
                                implicitHeight: chipText.implicitHeight + 8
                                radius: 12
                                color: modelData.failing ? Qt.alpha(Theme.scheme.error, 0.08) : "transparent"
                                border.color: modelData.failing ? Theme.scheme.error : Theme.scheme.outlineVariant
                                Accessible.name: modelData.text
                                AppText {
                                    id: chipText
                                    anchors.centerIn: parent
                                    textStyle: Theme.bodySmall
                                    color: chip.modelData.failing ? Theme.scheme.error : Theme.appColors.mutedText
                                    text: chip.modelData.text
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                visible: !editorModel.editMode && editorModel.probing
                spacing: 8
                BusySpinner { implicitWidth: 16; implicitHeight: 16; running: parent.visible }
                AppText { text: "Читаем аудиофайл" }
            }
            AppText {
                visible: !editorModel.editMode && editorModel.probeFailed
                color: Theme.appColors.mutedText
                text: "Не удалось показать обрезку для этого файла."
            }

            Rectangle {
                objectName: "soundTrimEditor"
                visible: editorModel.showTrimEditor
                Layout.fillWidth: true
                implicitHeight: trimColumn.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.color: editorModel.overLimit || editorModel.validationMessage.length > 0 ? Theme.scheme.error : Theme.scheme.outline
                Accessible.name: editorModel.trimAccessibleName
                ColumnLayout {
                    id: trimColumn
                    anchors.fill: parent
                    anchors.margins: 8
                    RowLayout {
                        AppText { textStyle: Theme.labelLarge; text: "Фрагмент" }
                        Item { Layout.fillWidth: true }
                        AppText {
                            objectName: "soundTrimStatus"
                            color: editorModel.overLimit ? Theme.scheme.error : Theme.appColors.mutedText
                            text: editorModel.trimStatus
                        }
                    }
                    SoundWaveform {
                        objectName: "soundboard_waveform_paint"
                        Layout.fillWidth: true
                        Layout.leftMargin: 24
                        Layout.rightMargin: 24
                        implicitHeight: 56
                        values: editorModel.waveform
                        durationMs: editorModel.durationMs
                        selectionStart: editorModel.selectionStart
                        selectionEnd: editorModel.selectionEnd
                        limitMs: editorModel.limitMs
                        previewing: editorModel.previewing
                        previewPositionMs: editorModel.previewPositionMs
                    }
                    RangeSlider {
                        id: range
                        objectName: "soundTrimSlider"
                        Layout.fillWidth: true
                        from: 0
                        to: Math.max(1, editorModel.durationMs)
                        stepSize: to / editorModel.divisions
                        snapMode: RangeSlider.NoSnap
                        first.onMoved: editorModel.moveSelection(first.value, editorModel.selectionEnd)
                        second.onMoved: editorModel.moveSelection(editorModel.selectionStart, second.value)
                        // Both handles at once: set one at a time, a handle is clamped by the other's
                        // old place (or by the range before the file's length is known) and stays there.
                        function showSelection() { range.setValues(editorModel.selectionStart, editorModel.selectionEnd) }
                        onToChanged: range.showSelection()
                        Component.onCompleted: range.showSelection()
                        Connections {
                            target: editorModel
                            function onChanged() { range.showSelection() }
                        }
                    }
                    RowLayout {
                        Layout.leftMargin: 24
                        Layout.rightMargin: 24
                        AppText { objectName: "soundTrimStart"; textStyle: Theme.bodySmall; text: editorModel.startLabel }
                        Item { Layout.fillWidth: true }
                        AppText { objectName: "soundTrimEnd"; textStyle: Theme.bodySmall; text: editorModel.endLabel }
                    }
                    AuthButton {
                        objectName: "soundTrimPreview"
                        isPrimary: false
                        iconName: editorModel.previewing ? "stop" : "play_arrow"
                        text: editorModel.previewing ? "Остановить" : "Прослушать"
                        onClicked: editorModel.togglePreview()
                    }
                }
            }

            AppText {
                objectName: "soundValidation"
                visible: editorModel.validationMessage.length > 0
                color: Theme.scheme.error
                text: editorModel.validationMessage
            }
            RowLayout {
                visible: editorModel.trimming
                spacing: 8
                BusySpinner { implicitWidth: 16; implicitHeight: 16; running: parent.visible }
                AppText { text: "Обрезаем аудиофайл" }
            }

            AuthTextField {
                id: nameField
                objectName: "soundNameField"
                Layout.fillWidth: true
                label: "Название"
                prefixIcon: "music_note"
                onTextChanged: editorModel.name = text
            }
            // Read-only: the emoji comes from the sheet, so the field holds one chosen emoji.
            AuthTextField {
                id: emojiField
                objectName: "soundEmojiField"
                Layout.fillWidth: true
                label: "Эмодзи"
                prefixIcon: "emoji_emotions"
                field.readOnly: true
                field.selectByMouse: false
                field.cursorVisible: false
                Accessible.role: Accessible.Button
                Accessible.name: "Выбрать эмодзи"
                onTextChanged: editorModel.emoji = text
                trailing: IconButton {
                    objectName: "soundEmojiPick"
                    iconName: "arrow_drop_down"
                    tip: "Выбрать эмодзи"
                    onClicked: emojiSheet.open()
                }
                MouseArea {
                    parent: emojiField.field
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: emojiSheet.open()
                }
            }

            ColumnLayout {
                objectName: "soundVolumeRow"
                visible: editorModel.hasVolumeRange
                Layout.fillWidth: true
                spacing: 4
                Accessible.name: "Громкость звука"
                AppText { textStyle: Theme.labelLarge; text: "Громкость звука" }
                RowLayout {
                    Layout.fillWidth: true
                    Slider {
                        id: volumeSlider
                        objectName: "soundVolumeSlider"
                        Layout.fillWidth: true
                        from: editorModel.volumeMin
                        to: editorModel.volumeMax
                        value: Math.max(from, Math.min(to, editorModel.volumeOffsetDb))
                        onMoved: editorModel.volumeOffsetDb = value
                    }
                    AppText { objectName: "soundVolumeValue"; text: editorModel.volumeLabel }
                }
            }

            AuthButton {
                objectName: "soundSubmit"
                Layout.fillWidth: true
                enabled: editorModel.canSubmit
                iconName: editorModel.editMode ? "save" : "upload_file"
                text: editorModel.submitLabel
                onClicked: editorModel.submit()
            }
        }
    }
}
