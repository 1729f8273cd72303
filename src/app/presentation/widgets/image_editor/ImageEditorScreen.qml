pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The image editor over the whole window: the picture with the mark in progress, the bar with back,
// undo, redo and done, and below the four tools (drawing, text, crop and rotate, blur) with their
// settings. Everything it changes is the ImageEditorModel's; leaving with changes asks first.
Popup {
    id: screen

    property ImageEditorModel editor: null
    // "draw", "text", "crop" or "blur"
    property string group: "draw"
    readonly property color barColor: Theme.imageEditor.bar
    readonly property color pageColor: Theme.imageEditor.page
    readonly property color inkColor: Theme.imageEditor.ink

    // Closes right away without changes, else after the user confirms.
    function requestClose() {
        if (!editor)
            return;
        if (textEntry.visible) {
            textEntry.cancel();
            return;
        }
        if (canvas.polygonCorners > 0 || canvas.hasCropSelection) {
            canvas.cancelGesture();
            return;
        }
        if (editor.hasChanges)
            confirmClose.open();
        else
            editor.close();
    }
    function chooseGroup(name) {
        group = name;
        textEntry.cancel();
        if (!editor)
            return;
        if (name === "text")
            editor.tool = "text";
        else if (name === "crop")
            editor.tool = "crop";
        else if (name === "blur")
            editor.tool = editor.tool === "pixelate" ? "pixelate" : "blur";
        else
            editor.tool = "freehand";
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    background: Rectangle { color: screen.pageColor }

    onOpened: {
        group = "draw";
        if (editor)
            editor.tool = "freehand";
        keys.forceActiveFocus();
    }
    onClosed: editor = null

    Connections {
        target: screen.editor
        function onClosed() { screen.close() }
    }

    Item {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            if (!screen.editor)
                return;
            if (event.key === Qt.Key_Escape) {
                screen.requestClose();
                event.accepted = true;
            } else if (event.key === Qt.Key_Z && (event.modifiers & Qt.ControlModifier)) {
                if (event.modifiers & Qt.ShiftModifier)
                    screen.editor.redo();
                else
                    screen.editor.undo();
                event.accepted = true;
            } else if (event.key === Qt.Key_Y && (event.modifiers & Qt.ControlModifier)) {
                screen.editor.redo();
                event.accepted = true;
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && canvas.polygonCorners > 0) {
                canvas.finishPolygon();
                event.accepted = true;
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // --- the top bar --------------------------------------------------------------------
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 60
                color: screen.barColor
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 4
                    ImageEditorToolButton {
                        objectName: "editorBack"
                        iconName: "arrow_back"
                        text: "Назад"
                        onClicked: screen.requestClose()
                    }
                    Text {
                        objectName: "editorTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.group === "text" ? "Текст" : screen.group === "crop" ? "Обрезка и поворот"
                            : screen.group === "blur" ? "Размытие" : "Рисование"
                        color: screen.inkColor
                        font.pixelSize: 17
                        font.bold: true
                    }
                    ImageEditorToolButton {
                        objectName: "editorUndo"
                        iconName: "undo"
                        text: "Отменить"
                        enabled: screen.editor !== null && screen.editor.canUndo
                        onClicked: screen.editor.undo()
                    }
                    ImageEditorToolButton {
                        objectName: "editorRedo"
                        iconName: "redo"
                        text: "Повторить"
                        enabled: screen.editor !== null && screen.editor.canRedo
                        onClicked: screen.editor.redo()
                    }
                    Button {
                        objectName: "editorDone"
                        text: "Готово"
                        enabled: screen.editor !== null && !screen.editor.busy
                        onClicked: screen.editor.finish()
                        contentItem: Text {
                            text: "Готово"
                            color: Theme.onAccent
                            font.pixelSize: 14
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            implicitWidth: 96
                            implicitHeight: 36
                            radius: 18
                            color: Theme.accent
                        }
                    }
                }
            }

            // --- the picture -------------------------------------------------------------------
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                ImageEditorCanvas {
                    id: canvas
                    objectName: "editorCanvas"
                    anchors.fill: parent
                    anchors.margins: 16
                    editor: screen.editor
                    onTextRequested: (x, y) => textEntry.openAt(x + canvas.x, y + canvas.y)
                }
                Text {
                    objectName: "editorHint"
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottomMargin: 4
                    visible: text.length > 0
                    text: screen.group === "crop" ? "Выделите область, которую нужно оставить"
                        : screen.group === "blur" ? "Выделите область, которую нужно скрыть"
                        : screen.editor && screen.editor.tool === "polygon"
                          ? "Щёлкайте по углам; Enter или двойной щелчок замыкает многоугольник"
                        : screen.group === "text" && !textEntry.visible ? "Щёлкните там, где нужен текст" : ""
                    color: Theme.imageEditor.caption
                    font.pixelSize: 12
                }

                // The text being written, where it will go.
                Rectangle {
                    id: textEntry
                    objectName: "textEntry"

                    function openAt(px, py) {
                        x = Math.max(0, Math.min(px, parent.width - width));
                        y = Math.max(0, Math.min(py, parent.height - height));
                        textInput.text = "";
                        visible = true;
                        textInput.forceActiveFocus();
                    }
                    function cancel() {
                        if (!visible)
                            return;
                        visible = false;
                        keys.forceActiveFocus();
                    }
                    function accept() {
                        canvas.placeText(textInput.text);
                        cancel();
                    }

                    visible: false
                    width: 280
                    height: entryColumn.implicitHeight + 16
                    radius: 8
                    color: screen.barColor
                    border.color: Theme.accent
                    ColumnLayout {
                        id: entryColumn
                        anchors.fill: parent
                        anchors.margins: 8
                        TextArea {
                            id: textInput
                            objectName: "textInput"
                            Layout.fillWidth: true
                            placeholderText: "Введите текст"
                            placeholderTextColor: Theme.imageEditor.hint
                            color: screen.editor ? screen.editor.color : Theme.onMedia
                            font.pixelSize: 16
                            wrapMode: TextEdit.Wrap
                            background: Rectangle { color: Theme.imageEditor.field; radius: 4 }
                            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Escape) {
                                    textEntry.cancel();
                                    event.accepted = true;
                                } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                           && !(event.modifiers & Qt.ShiftModifier)) {
                                    textEntry.accept();
                                    event.accepted = true;
                                }
                            }
                        }
                        RowLayout {
                            Layout.alignment: Qt.AlignRight
                            ImageEditorToolButton {
                                objectName: "textBack"
                                implicitHeight: 36
                                text: "Назад"
                                onClicked: textEntry.cancel()
                            }
                            ImageEditorToolButton {
                                objectName: "textDone"
                                implicitHeight: 36
                                text: "Готово"
                                current: true
                                enabled: textInput.text.trim().length > 0
                                onClicked: textEntry.accept()
                            }
                        }
                    }
                }
            }

            // --- the tool's settings ------------------------------------------------------------
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: settings.implicitHeight + 16
                color: screen.barColor
                Flow {
                    id: settings
                    x: 12
                    y: 8
                    width: parent.width - 24
                    spacing: 6

                    // Drawing tools.
                    Repeater {
                        model: screen.group === "draw" ? [
                            { tool: "freehand", label: "Кисть", icon: "brush" },
                            { tool: "arrow", label: "Стрелка", icon: "arrow_forward" },
                            { tool: "line", label: "Линия", icon: "remove" },
                            { tool: "rectangle", label: "Прямоугольник", icon: "crop_square" },
                            { tool: "ellipse", label: "Круг", icon: "radio_button_unchecked" },
                            { tool: "hexagon", label: "Шестиугольник", icon: "hexagon" },
                            { tool: "polygon", label: "Многоугольник", icon: "change_history" },
                            { tool: "eraser", label: "Ластик", icon: "auto_fix_normal" }
                        ] : screen.group === "blur" ? [
                            { tool: "blur", label: "Размытие", icon: "blur_on" },
                            { tool: "pixelate", label: "Пикселизация", icon: "grid_on" }
                        ] : []
                        delegate: ImageEditorToolButton {
                            required property var modelData
                            objectName: "tool_" + modelData.tool
                            iconName: modelData.icon
                            text: modelData.label
                            current: screen.editor !== null && screen.editor.tool === modelData.tool
                            onClicked: screen.editor.tool = modelData.tool
                        }
                    }

                    // Crop and rotate.
                    Repeater {
                        model: screen.group === "crop" ? [
                            { action: "rotateLeft", label: "Повернуть влево", icon: "rotate_left" },
                            { action: "rotateRight", label: "Повернуть вправо", icon: "rotate_right" },
                            { action: "flipH", label: "Отразить по горизонтали", icon: "flip" },
                            { action: "flipV", label: "Отразить по вертикали", icon: "flip" },
                            { action: "crop", label: "Обрезать", icon: "crop" },
                            { action: "reset", label: "Сбросить", icon: "settings_backup_restore" }
                        ] : []
                        delegate: ImageEditorToolButton {
                            required property var modelData
                            objectName: "action_" + modelData.action
                            iconName: modelData.icon
                            text: modelData.label
                            enabled: modelData.action !== "crop" || canvas.hasCropSelection
                            onClicked: {
                                const e = screen.editor;
                                switch (modelData.action) {
                                case "rotateLeft": e.rotate(-1); break;
                                case "rotateRight": e.rotate(1); break;
                                case "flipH": e.flip(true); break;
                                case "flipV": e.flip(false); break;
                                case "crop": canvas.applyCrop(); break;
                                case "reset": e.resetTransform(); break;
                                }
                            }
                        }
                    }

                    // Colours (drawing and text).
                    Row {
                        visible: screen.group === "draw" || screen.group === "text"
                        spacing: 6
                        height: 52
                        Repeater {
                            model: screen.editor ? screen.editor.colors : []
                            delegate: Rectangle {
                                id: swatch
                                required property var modelData
                                required property int index
                                objectName: "colour_" + index
                                anchors.verticalCenter: parent.verticalCenter
                                width: 26
                                height: 26
                                radius: 13
                                color: modelData
                                border.width: screen.editor && Qt.colorEqual(screen.editor.color, modelData) ? 3 : 1
                                border.color: screen.editor && Qt.colorEqual(screen.editor.color, modelData) ? Theme.accent : Theme.imageEditor.swatchBorder
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: screen.editor.color = swatch.modelData
                                }
                            }
                        }
                    }

                    // Line width, style, fill and opacity (drawing).
                    Row {
                        visible: screen.group === "draw"
                        spacing: 4
                        height: 52
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Толщина линии"
                            color: Theme.imageEditor.caption
                            font.pixelSize: 11
                        }
                        Repeater {
                            model: screen.editor ? screen.editor.lineWidths : []
                            delegate: ImageEditorToolButton {
                                required property var modelData
                                objectName: "width_" + modelData
                                implicitWidth: 36
                                text: String(modelData)
                                current: screen.editor !== null && screen.editor.lineWidth === modelData
                                onClicked: screen.editor.lineWidth = modelData
                            }
                        }
                    }
                    Row {
                        visible: screen.group === "draw"
                        spacing: 4
                        Repeater {
                            model: [ { style: 0, label: "Сплошная" }, { style: 1, label: "Пунктир" },
                                     { style: 2, label: "Штрихпунктир" } ]
                            delegate: ImageEditorToolButton {
                                required property var modelData
                                objectName: "style_" + modelData.style
                                iconName: modelData.style === 0 ? "horizontal_rule" : modelData.style === 1 ? "more_horiz" : "linear_scale"
                                text: modelData.label
                                current: screen.editor !== null && screen.editor.lineStyle === modelData.style
                                onClicked: screen.editor.lineStyle = modelData.style
                            }
                        }
                        ImageEditorToolButton {
                            objectName: "fillToggle"
                            iconName: "format_color_fill"
                            text: "Заливка"
                            current: screen.editor !== null && screen.editor.filled
                            onClicked: screen.editor.filled = !screen.editor.filled
                        }
                    }
                    Row {
                        visible: screen.group === "draw"
                        spacing: 6
                        height: 52
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Прозрачность"
                            color: Theme.imageEditor.caption
                            font.pixelSize: 11
                        }
                        Slider {
                            objectName: "opacitySlider"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 120
                            from: 0.1
                            to: 1
                            value: screen.editor ? screen.editor.opacity : 1
                            onMoved: screen.editor.opacity = value
                        }
                    }

                    // Text: size, background, alignment.
                    Row {
                        visible: screen.group === "text"
                        spacing: 4
                        height: 52
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Размер шрифта"
                            color: Theme.imageEditor.caption
                            font.pixelSize: 11
                        }
                        Repeater {
                            model: screen.editor ? screen.editor.fontSizes : []
                            delegate: ImageEditorToolButton {
                                required property var modelData
                                objectName: "fontSize_" + modelData
                                implicitWidth: 36
                                text: String(modelData)
                                current: screen.editor !== null && screen.editor.fontSize === modelData
                                onClicked: screen.editor.fontSize = modelData
                            }
                        }
                    }
                    Row {
                        visible: screen.group === "text"
                        spacing: 4
                        ImageEditorToolButton {
                            objectName: "textBackgroundToggle"
                            iconName: "format_color_fill"
                            text: "Фон"
                            current: screen.editor !== null && screen.editor.textBackground
                            onClicked: screen.editor.textBackground = !screen.editor.textBackground
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Выравнивание"
                            color: Theme.imageEditor.caption
                            font.pixelSize: 11
                        }
                        Repeater {
                            model: [ { align: Qt.AlignLeft, icon: "format_align_left" },
                                     { align: Qt.AlignHCenter, icon: "format_align_center" },
                                     { align: Qt.AlignRight, icon: "format_align_right" } ]
                            delegate: ImageEditorToolButton {
                                required property var modelData
                                implicitWidth: 40
                                iconName: modelData.icon
                                current: screen.editor !== null && screen.editor.textAlignment === modelData.align
                                onClicked: screen.editor.textAlignment = modelData.align
                            }
                        }
                    }
                }
            }

            // --- the four tools ----------------------------------------------------------------
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                color: Theme.imageEditor.toolBar
                Row {
                    anchors.centerIn: parent
                    spacing: 12
                    Repeater {
                        model: [ { group: "draw", label: "Рисование", icon: "brush" },
                                 { group: "text", label: "Текст", icon: "text_fields" },
                                 { group: "crop", label: "Обрезка и поворот", icon: "crop_rotate" },
                                 { group: "blur", label: "Размытие", icon: "blur_on" } ]
                        delegate: ImageEditorToolButton {
                            required property var modelData
                            objectName: "group_" + modelData.group
                            iconName: modelData.icon
                            text: modelData.label
                            current: screen.group === modelData.group
                            onClicked: screen.chooseGroup(modelData.group)
                        }
                    }
                }
            }
        }

        // While the result is made.
        Rectangle {
            objectName: "editorBusy"
            anchors.fill: parent
            visible: screen.editor !== null && screen.editor.busy
            color: Qt.alpha(Theme.mediaBackdrop, 0xB3 / 255)
            Column {
                anchors.centerIn: parent
                spacing: 12
                BusySpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Подождите…"
                    color: Theme.onMedia
                    font.pixelSize: 15
                }
            }
            MouseArea { anchors.fill: parent }
        }
    }

    Dialog {
        id: confirmClose
        objectName: "confirmClose"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Закрыть редактор?"
        width: Math.min(420, screen.width - 32)
        ColumnLayout {
            anchors.fill: parent
            AppText {
                Layout.fillWidth: true
                text: "Вы уверены, что хотите закрыть редактор? Изменения не будут сохранены."
                wrapMode: Text.WordWrap
            }
        }
        footer: AppDialogButtonBox {
            Button { objectName: "confirmCancel"; text: "Отмена"; DialogButtonBox.buttonRole: Dialog.RejectRole }
            Button { objectName: "confirmCloseButton"; text: "Закрыть"; DialogButtonBox.buttonRole: Dialog.AcceptRole }
        }
        onAccepted: if (screen.editor) screen.editor.close()
        onClosed: keys.forceActiveFocus()
    }
}
