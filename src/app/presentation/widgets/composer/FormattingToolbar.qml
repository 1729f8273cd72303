pragma ComponentBehavior: Bound
import QtQuick
import Vintorra

// The formatting buttons that replace the keyboard hint while formatting is on. The four inline
// formats light up where they apply at the caret or over the selection.
Flickable {
    id: toolbar

    required property MessageComposerModel composer

    height: 30
    contentWidth: row.width
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Row {
        id: row
        spacing: 2

        ComposerIconButton {
            objectName: "formatBold"
            icon: "format_bold"
            tip: "Жирный (Ctrl+B)"
            active: (toolbar.composer.activeFormats & 1) !== 0
            onClicked: toolbar.composer.applyFormat("**", "**")
        }
        ComposerIconButton {
            objectName: "formatItalic"
            icon: "format_italic"
            tip: "Курсив (Ctrl+I)"
            active: (toolbar.composer.activeFormats & 2) !== 0
            onClicked: toolbar.composer.applyFormat("*", "*")
        }
        ComposerIconButton {
            objectName: "formatStrikethrough"
            icon: "strikethrough_s"
            tip: "Зачёркнутый (Ctrl+Shift+X)"
            active: (toolbar.composer.activeFormats & 4) !== 0
            onClicked: toolbar.composer.applyFormat("~~", "~~")
        }
        ComposerIconButton {
            objectName: "formatCode"
            icon: "code"
            tip: "Код (Ctrl+E)"
            active: (toolbar.composer.activeFormats & 8) !== 0
            onClicked: toolbar.composer.applyFormat("`", "`")
        }
        Rectangle { width: 1; height: 20; anchors.verticalCenter: parent.verticalCenter; color: Theme.scheme.outline }
        ComposerIconButton {
            objectName: "formatCodeBlock"
            icon: "data_object"
            tip: "Блок кода (Ctrl+Shift+C)"
            onClicked: toolbar.composer.applyCodeBlock()
        }
        ComposerIconButton {
            objectName: "formatQuote"
            icon: "format_quote"
            tip: "Цитата (Ctrl+Shift+9)"
            onClicked: toolbar.composer.applyLinePrefix("> ")
        }
        Rectangle { width: 1; height: 20; anchors.verticalCenter: parent.verticalCenter; color: Theme.scheme.outline }
        ComposerIconButton {
            objectName: "formatBulleted"
            icon: "format_list_bulleted"
            tip: "Маркированный список"
            onClicked: toolbar.composer.applyLinePrefix("- ")
        }
        ComposerIconButton {
            objectName: "formatNumbered"
            icon: "format_list_numbered"
            tip: "Нумерованный список"
            onClicked: toolbar.composer.applyLinePrefix("1. ")
        }
        ComposerIconButton {
            objectName: "formatLink"
            icon: "link"
            tip: "Ссылка"
            onClicked: toolbar.composer.applyLink()
        }
    }
}
