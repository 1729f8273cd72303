pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Vintorra

// The composer at the foot of a message list: the reply or edit bar, the rich-text field drawn
// with its formats, the bottom bar (formatting, hint or toolbar, counter, send) and the mention
// suggestions and the slash commands above it. Everything it decides is MessageComposerModel's; the field reports its
// edits and keys there and takes back only the texts the model replaces.
Item {
    id: root

    readonly property alias composer: composerModel
    readonly property alias field: field
    // The list written to; the registry's when none is given.
    property QtObject messages: null
    property bool isThread: false

    implicitHeight: frame.height + 24 + (mediaPanel.active ? mediaPanel.height + 8 : 0)

    // The built-in commands ("/poll", "/remind") are written through a form rather than typed:
    // `command` is the chosen command (its trigger, or a row with a `trigger`). The form is told
    // whether files or memes wait to be sent and the current space; the command it completes with
    // goes out as a message, and the field is emptied afterwards only when it held a "/" command.
    function openBuiltInCommandForm(command: var) {
        const trigger = typeof command === "string" ? command : (command && command.trigger ? String(command.trigger) : "")
        const context = composerModel.beginCommandForm(trigger)
        if (context.form === "")
            return
        commandForm.clearField = context.clearField
        const properties = {hasAttachments: context.hasAttachments}
        if (context.form === "remind") {
            properties.spaceId = context.spaceId
            properties.messages = composerModel.messages
        }
        commandForm.showForm(context.form, properties)
    }

    MessageComposerModel {
        id: composerModel
        isThread: root.isThread
    }
    Binding {
        when: root.messages !== null
        target: composerModel
        property: "messages"
        value: root.messages
    }

    Connections {
        target: composerModel
        function onTextReplaced(text: string, start: int, end: int) {
            if (field.text !== text)
                field.text = text
            field.select(start, end)
        }
        function onFocusRequested() { field.forceActiveFocus() }
        function onImageEditorRequested(editor: ImageEditorModel) {
            imageEditor.active = true
            const screen = imageEditor.item as ImageEditorScreen
            screen.editor = editor
            screen.open()
        }
        function onBuiltInCommandFormRequested(command: var) { root.openBuiltInCommandForm(command) }
    }

    CommandFormPopup {
        id: commandForm
        property bool clearField: false
        onCompleted: form => composerModel.sendCommandForm(form, commandForm.clearField)
        onClosed: field.forceActiveFocus()
    }

    // Made the first time a picture is edited and kept: made with the composer, its few hundred
    // objects delayed every start and every conversation opened.
    Loader {
        id: imageEditor
        objectName: "imageEditorLoader"
        active: false
        source: "../image_editor/ImageEditorScreen.qml"
        onLoaded: (item as ImageEditorScreen).objectName = "imageEditor"
    }
    Connections {
        target: imageEditor.item
        function onClosed() { field.forceActiveFocus() }
    }

    FileDialog {
        id: filePicker
        objectName: "filePicker"
        title: "Выберите файлы"
        currentFolder: PickerFolders.files()
        fileMode: FileDialog.OpenFiles
        onAccepted: composerModel.attachFiles(selectedFiles)
    }
    FileDialog {
        id: mediaPicker
        objectName: "mediaPicker"
        title: "Выберите фото или видео"
        currentFolder: PickerFolders.pictures()
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Фото и видео (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic *.mp4 *.mov *.webm *.mkv *.avi)"]
        onAccepted: composerModel.attachFiles(selectedFiles)
    }

    MentionSuggestionPicker {
        id: mentions
        objectName: "mentionSuggestions"
        composer: composerModel
        x: frame.x + (root.width < 600 ? 0 : 12)
        width: root.width < 600 ? frame.width : Math.min(420, frame.width)
        anchors.bottom: frame.top
        anchors.bottomMargin: 4
        visible: composerModel.mentionPopupVisible
        z: 2
    }

    // The slash commands, in the window's overlay layer 4 above the frame and following it. It never
    // takes the focus: the field keeps it, and the keys reach the list through the composer.
    Popup {
        id: slashPopup
        objectName: "slashPopup"
        readonly property bool wide: root.width >= 600
        parent: frame
        x: wide ? 12 : 0
        y: -height - 4
        width: wide ? Math.min(520, frame.width) : frame.width
        height: slashPicker.implicitHeight
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        background: null
        visible: composerModel.slashPopupVisible

        SlashCommandPicker {
            id: slashPicker
            anchors.fill: parent
            pickerModel: composerModel.slashPicker
            windowWidth: root.Window.width
            onSelected: index => composerModel.pickSlashCommand(index)
            onHighlighted: index => composerModel.highlightSlashCommand(index)
        }
    }

    Rectangle {
        id: frame
        objectName: "composerFrame"
        x: 12
        y: 12
        width: root.width - 24
        height: column.implicitHeight
        radius: 12
        color: Theme.scheme.surface
        border.width: 1.5
        border.color: field.activeFocus ? Theme.accent : Theme.scheme.outline
        Behavior on border.color { ColorAnimation { duration: 120 } }

        Column {
            id: column
            width: parent.width

            InputContextBar {
                width: parent.width
                composer: composerModel
            }

            Item {
                width: parent.width
                height: strip.visible ? 88 : 0
                AttachmentStrip {
                    id: strip
                    objectName: "attachmentStrip"
                    x: 8
                    y: 8
                    width: parent.width - 16
                    provider: composerModel.attachments
                    visible: count > 0 && !composerModel.isEditing
                    height: visible ? 80 : 0
                    onRemoveRequested: id => composerModel.removeAttachment(id)
                    onRetryRequested: id => composerModel.retryAttachment(id)
                    onEditRequested: id => composerModel.editAttachment(id)
                }
            }

            ComposerMemeStrip {
                width: parent.width
                composer: composerModel
            }

            Flickable {
                id: scroller
                width: parent.width
                height: Math.min(field.implicitHeight, 120)
                contentHeight: field.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: field.implicitHeight > 120 ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

                TextArea.flickable: TextArea {
                    id: field
                    objectName: "composerField"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    placeholderText: composerModel.placeholder
                    placeholderTextColor: Theme.appColors.mutedText
                    color: Theme.scheme.onSurface
                    enabled: composerModel.enabled
                    font.pixelSize: 14
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 6
                    background: null
                    selectByMouse: true
                    focus: true

                    onTextChanged: composerModel.textEdited(text, cursorPosition, selectionStart, selectionEnd)
                    onCursorPositionChanged: composerModel.selectionMoved(cursorPosition, selectionStart, selectionEnd)
                    onSelectionStartChanged: composerModel.selectionMoved(cursorPosition, selectionStart, selectionEnd)
                    onSelectionEndChanged: composerModel.selectionMoved(cursorPosition, selectionStart, selectionEnd)
                    // A click on a suggestion keeps the focus here; leaving the field closes them.
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            composerModel.closeMentions()
                        // Back to typing: the emoji and media panel steps aside.
                        else if (composerModel.showMediaPanel)
                            composerModel.showMediaPanel = false
                    }
                    Keys.onPressed: event => {
                        // A picture or files on the clipboard become attachments; text pastes as text.
                        if (event.matches(StandardKey.Paste) && composerModel.pasteFromClipboard()) {
                            event.accepted = true
                            return
                        }
                        event.accepted = composerModel.handleKey(event.key, event.modifiers, event.isAutoRepeat,
                                                            field.preeditText.length > 0)
                    }

                    // List prefixes as they are shown ("•", numbers in order), over the typed ones,
                    // which the styler leaves unseen; the text underneath stays as typed.
                    Repeater {
                        model: styler.prefixLabels
                        delegate: Text {
                            required property var modelData
                            // Laid out again whenever the field's text or width moves the lines.
                            readonly property rect place: {
                                field.width
                                field.contentHeight
                                return field.positionToRectangle(modelData.position)
                            }
                            objectName: "shownPrefix"
                            x: place.x
                            y: place.y
                            height: place.height
                            verticalAlignment: Text.AlignVCenter
                            text: modelData.text
                            textFormat: Text.PlainText
                            font: field.font
                            color: Theme.appColors.mutedText
                        }
                    }
                }
            }

            ComposerTextStyler {
                id: styler
                document: field.textDocument
                composer: composerModel
                mutedColor: Theme.appColors.mutedText
                linkColor: Theme.appColors.linkText
                codeBackground: Theme.appColors.inlineCodeBackground
            }

            // The bottom bar.
            Item {
                width: parent.width
                height: 44

                Row {
                    id: leading
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    AttachmentMenuButton {
                        objectName: "attachButton"
                        visible: !composerModel.isEditing && composerModel.attachments !== null
                        onAboutToOpen: hasCamera = composerModel.cameraAvailable()
                        onTakePhoto: composerModel.takePhoto()
                        onPickPhotos: if (composerModel.mayPickAttachments()) mediaPicker.open()
                        onPickFiles: if (composerModel.mayPickAttachments()) filePicker.open()
                    }
                    ComposerIconButton {
                        objectName: "formattingToggle"
                        icon: "text_format"
                        tip: "Форматирование"
                        active: composerModel.showFormatting
                        onClicked: composerModel.showFormatting = !composerModel.showFormatting
                    }
                    ComposerIconButton {
                        objectName: "emojiToggle"
                        icon: "emoji_emotions"
                        tip: "Эмодзи, GIF и стикеры"
                        active: composerModel.showMediaPanel
                        onClicked: composerModel.showMediaPanel = !composerModel.showMediaPanel
                    }
                    ComposerIconButton {
                        objectName: "commandsButton"
                        visible: !composerModel.isEditing
                        enabled: composerModel.enabled && !composerModel.isSending
                        opacity: enabled ? 1 : 0.38
                        icon: "terminal"
                        tip: "Команды"
                        active: composerModel.slashPopupVisible
                        onClicked: composerModel.openSlashCommands()
                    }
                }

                FormattingToolbar {
                    objectName: "formattingToolbar"
                    composer: composerModel
                    visible: composerModel.showFormatting
                    x: leading.x + leading.width + 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: trailing.x - x - 8
                }

                Text {
                    id: hint
                    objectName: "keyboardHint"
                    visible: !composerModel.showFormatting && !root.isThread
                    anchors.right: trailing.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: composerModel.keyboardHint
                    color: Theme.appColors.mutedText
                    font.pixelSize: 12
                    HoverHandler { id: hintHover }
                    ToolTip.visible: hintHover.hovered
                    ToolTip.text: composerModel.keyboardHintTooltip
                }

                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Text {
                        objectName: "characterCounter"
                        visible: composerModel.counterVisible
                        anchors.verticalCenter: parent.verticalCenter
                        text: composerModel.counterText
                        font.pixelSize: 12
                        color: composerModel.counterTone === 2 ? Theme.danger
                             : composerModel.counterTone === 1 ? Theme.warning : Theme.appColors.mutedText
                    }

                    Rectangle {
                        id: sendButton
                        objectName: "sendButton"
                        readonly property bool active: composerModel.canSend
                        width: 32
                        height: 32
                        radius: 16
                        color: active ? Theme.accent : Theme.appColors.inactiveFill
                        MaterialIcon {
                            anchors.centerIn: parent
                            visible: !composerModel.isSending
                            name: composerModel.isEditing ? "check" : "send"
                            size: 18
                            color: sendButton.active ? Theme.onAccent : Theme.appColors.mutedText
                        }
                        BusySpinner {
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            running: composerModel.isSending
                            visible: running
                        }
                        MouseArea {
                            id: sendArea
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: sendButton.active
                            cursorShape: Qt.PointingHandCursor
                            onClicked: composerModel.send()
                        }
                        ToolTip.visible: sendArea.containsMouse
                        ToolTip.text: composerModel.sendTooltip
                    }
                }
            }
        }
    }

    // Made when the composer opens it and dropped when it closes, so nothing of it outlives one opening.
    Loader {
        id: mediaPanel
        objectName: "mediaPanelLoader"
        x: frame.x
        y: frame.y + frame.height + 8
        width: frame.width
        height: 260
        active: composerModel.showMediaPanel
        source: "MediaPickerPanel.qml"
    }
    Connections {
        target: mediaPanel.item
        function onEmojiPicked(emoji: string) { composerModel.insertEmoji(emoji) }
        function onMemePicked(holder: QtObject, itemId: string) { composerModel.pickMeme(holder, itemId) }
        function onCloseRequested() { composerModel.showMediaPanel = false }
    }
}
