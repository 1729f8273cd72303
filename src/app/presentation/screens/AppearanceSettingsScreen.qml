import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// "Внешний вид": theme mode and chat text size, applied at once, with a live preview, and what Enter
// does in the composer (the chat settings' own choice, stored under its own key).
Page {
    id: page
    property int pageId: 0

    background: Rectangle { color: Theme.components.pageBackground }

    header: AppBar { title: "Внешний вид" }

    component OptionRow: AbstractButton {
        id: option
        property string iconName
        property string label
        property string secondLine: ""
        property bool current: false
        Layout.fillWidth: true
        implicitHeight: secondLine.length > 0 ? 56 : 44
        background: Rectangle {
            radius: 8
            color: option.current ? Qt.alpha(Theme.scheme.primary, 0.1)
                 : option.hovered ? Theme.hoverOverlay : "transparent"
            FocusRing { shown: option.visualFocus; inset: true; radius: 8 }
        }
        contentItem: RowLayout {
            spacing: 12
            MaterialIcon {
                name: option.iconName
                color: option.current ? Theme.scheme.primary : Theme.scheme.onSurface
                Layout.leftMargin: 12
            }
            Column {
                Layout.fillWidth: true
                Text {
                    text: option.label
                    color: option.current ? Theme.scheme.primary : Theme.scheme.onSurface
                    font.pixelSize: Theme.sp(14)
                    font.weight: option.current ? Font.DemiBold : Font.Normal
                }
                Text {
                    visible: option.secondLine.length > 0
                    text: option.secondLine
                    color: Theme.appColors.mutedText
                    font.pixelSize: Theme.sp(12)
                }
            }
            MaterialIcon {
                visible: option.current
                name: "check"
                color: Theme.scheme.primary
                Layout.rightMargin: 12
            }
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: Math.min(560, parent.width - 32)
            x: 16
            spacing: 4

            Text { text: "Тема"; color: Theme.scheme.onSurface; font.pixelSize: Theme.sp(16); font.weight: Font.DemiBold; Layout.topMargin: 16; Layout.bottomMargin: 8 }
            OptionRow { iconName: "light_mode"; label: "Светлая"; current: AppearanceProvider.themeMode === 1; onClicked: AppearanceProvider.chooseThemeMode(1) }
            OptionRow { iconName: "dark_mode"; label: "Тёмная"; current: AppearanceProvider.themeMode === 2; onClicked: AppearanceProvider.chooseThemeMode(2) }
            OptionRow { iconName: "brightness_auto"; label: "Системная"; current: AppearanceProvider.themeMode === 0; onClicked: AppearanceProvider.chooseThemeMode(0) }

            Text { text: "Размер текста в чатах"; color: Theme.scheme.onSurface; font.pixelSize: Theme.sp(16); font.weight: Font.DemiBold; Layout.topMargin: 24; Layout.bottomMargin: 8 }
            OptionRow { iconName: "text_fields"; label: "Маленький"; secondLine: "12px"; current: AppearanceProvider.chatTextSize === 0; onClicked: AppearanceProvider.chooseChatTextSize(0) }
            OptionRow { iconName: "text_fields"; label: "Стандартный"; secondLine: "14px"; current: AppearanceProvider.chatTextSize === 1; onClicked: AppearanceProvider.chooseChatTextSize(1) }
            OptionRow { iconName: "text_fields"; label: "Крупный"; secondLine: "16px"; current: AppearanceProvider.chatTextSize === 2; onClicked: AppearanceProvider.chooseChatTextSize(2) }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 16
                radius: 12
                color: Theme.scheme.surfaceContainerHighest
                implicitHeight: preview.implicitHeight + 32
                Column {
                    id: preview
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    AppText { text: "Превью"; textStyle: Theme.bodySmall }
                    Repeater {
                        model: [["Анна", "Привет! Как дела? Это пример сообщения с выбранным размером текста."],
                                ["Вы", "Всё отлично, спасибо!"]]
                        Column {
                            id: message
                            required property var modelData
                            width: parent ? parent.width : 0
                            spacing: 2
                            Text { text: message.modelData[0]; color: Theme.scheme.onSurface; font.pixelSize: Theme.sp(14); font.bold: true }
                            Text {
                                objectName: "previewText"
                                width: parent.width
                                text: message.modelData[1]
                                color: Theme.scheme.onSurface
                                font.pixelSize: Theme.sp(AppearanceProvider.chatFontSize)
                                lineHeightMode: Text.FixedHeight
                                lineHeight: Math.round(font.pixelSize * 1.4)
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            Text { text: "Клавиша Enter"; color: Theme.scheme.onSurface; font.pixelSize: Theme.sp(16); font.weight: Font.DemiBold; Layout.topMargin: 24 }
            AppText {
                text: "Что делает Enter при вводе сообщения"
                textStyle: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
                Layout.bottomMargin: 8
            }
            OptionRow {
                objectName: "enterSends"
                iconName: "send"
                label: "Enter — отправить"
                secondLine: "Shift+Enter — новая строка"
                current: ChatSettingsProvider.enterKeyBehavior === "send"
                onClicked: ChatSettingsProvider.chooseEnterKeyBehavior("send")
            }
            OptionRow {
                objectName: "enterBreaksLine"
                iconName: "keyboard_return"
                label: "Enter — новая строка"
                secondLine: "Ctrl+Enter — отправить"
                current: ChatSettingsProvider.enterKeyBehavior === "newline"
                onClicked: ChatSettingsProvider.chooseEnterKeyBehavior("newline")
                Layout.bottomMargin: 16
            }
        }
    }
}
