pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// One conversation's notification level, mention override and mute. Loads when opened; "Готово"
// sends what changed (ChannelNotificationPopupModel) and closes.
Popup {
    id: popup

    property alias conversationId: popupModel.conversationId
    property alias spaceId: popupModel.spaceId
    property string conversationName

    modal: true
    anchors.centerIn: parent
    width: 320
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Escape reaches a popup only while it holds the focus.
    focus: true
    onOpened: popupModel.startLoad()
    background: Rectangle { radius: 8; color: Theme.components.dialogBackground }

    ChannelNotificationPopupModel {
        id: popupModel
        onCloseRequested: popup.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        BusySpinner {
            objectName: "popupLoading"
            visible: popupModel.isLoading
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 100
        }

        RowLayout {
            visible: !popupModel.isLoading
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: "Настройки уведомлений"
                    font.bold: true
                    font.pixelSize: 15
                    color: Theme.scheme.onSurface
                }
                Text {
                    Layout.fillWidth: true
                    text: "# " + popup.conversationName
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.appColors.mutedText
                }
            }
            IconButton {
                objectName: "popupClose"
                iconName: "close"
                tip: "Закрыть"
                onClicked: popup.close()
            }
        }

        ColumnLayout {
            visible: !popupModel.isLoading
            Layout.fillWidth: true
            spacing: 4

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.components.divider }
            Text { text: "УРОВЕНЬ УВЕДОМЛЕНИЙ"; font.pixelSize: 11; font.bold: true; color: Theme.appColors.mutedText }

            Repeater {
                model: [
                    { level: -1, label: "Использовать настройки пространства" },
                    { level: 0, label: "Все сообщения" },
                    { level: 1, label: "Только упоминания" },
                    { level: 2, label: "Ничего" }
                ]
                delegate: RadioButton {
                    id: levelRow
                    required property var modelData
                    objectName: "level" + modelData.level
                    Layout.fillWidth: true
                    // The label is drawn below; with a text the indicator stands at the left edge
                    // instead of in the middle of the row.
                    text: modelData.label
                    checked: popupModel.selectedLevel === modelData.level
                    onClicked: popupModel.selectedLevel = modelData.level
                    // In the theme, as the check boxes below: the style's own circle is a grey disc
                    // with a black dot.
                    indicator: Rectangle {
                        implicitWidth: 20
                        implicitHeight: 20
                        x: levelRow.leftPadding
                        y: levelRow.topPadding + 2
                        radius: 10
                        color: "transparent"
                        border.width: 2
                        border.color: levelRow.checked ? Theme.components.checkboxFill : Theme.appColors.mutedText
                        Rectangle {
                            anchors.centerIn: parent
                            width: 10
                            height: 10
                            radius: 5
                            visible: levelRow.checked
                            color: Theme.components.checkboxFill
                        }
                        FocusRing { shown: levelRow.visualFocus; radius: 10 }
                    }
                    contentItem: Column {
                        leftPadding: levelRow.indicator.width + levelRow.spacing
                        Text { text: levelRow.modelData.label; font.pixelSize: 13; color: Theme.scheme.onSurface }
                        Text {
                            visible: levelRow.modelData.level === -1
                            text: popupModel.spaceLevelText
                            font.pixelSize: 11
                            color: Theme.appColors.mutedText
                        }
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.components.divider }
            Text { text: "ПЕРЕОПРЕДЕЛЕНИЕ"; font.pixelSize: 11; font.bold: true; color: Theme.appColors.mutedText }
            AppCheckBox {
                objectName: "mentionsAlwaysNotify"
                text: "@упоминания всегда уведомляют"
                checked: popupModel.mentionsAlwaysNotify
                onToggled: popupModel.mentionsAlwaysNotify = checked
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.components.divider }
            Text { text: "БЕЗ ЗВУКА"; font.pixelSize: 11; font.bold: true; color: Theme.appColors.mutedText }
            AppSwitch {
                objectName: "muteSwitch"
                text: "Отключить звук канала"
                checked: popupModel.muteSelected
                onToggled: popupModel.muteSelected = checked
            }
            ComboBox {
                id: muteDuration
                objectName: "muteDuration"
                visible: popupModel.muteSelected
                Layout.fillWidth: true
                model: popupModel.muteDurations
                textRole: "label"
                valueRole: "seconds"
                currentIndex: indexOfValue(popupModel.muteSeconds)
                onActivated: popupModel.chooseMuteSeconds(currentValue)
                // The theme's text on a tinted row: the default delegate drew the chosen row's label
                // in the highlight text colour, almost invisible on the light theme.
                delegate: ItemDelegate {
                    id: durationRow
                    required property var modelData
                    required property int index
                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: modelData.label
                    highlighted: muteDuration.highlightedIndex === index
                    contentItem: Text {
                        text: durationRow.text
                        font.pixelSize: 13
                        color: Theme.scheme.onSurface
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        visible: durationRow.highlighted
                        color: Theme.scheme.surfaceContainerHigh
                    }
                }
            }

            Button {
                objectName: "popupDone"
                Layout.fillWidth: true
                Layout.topMargin: 8
                enabled: !popupModel.isSaving
                onClicked: popupModel.startDone()
                contentItem: Item {
                    implicitHeight: 24
                    Text {
                        anchors.centerIn: parent
                        visible: !popupModel.isSaving
                        text: "Готово"
                        color: Theme.components.filledButtonForeground
                        font.bold: true
                    }
                    BusySpinner {
                        anchors.centerIn: parent
                        visible: popupModel.isSaving
                        width: 20
                        height: 20
                    }
                }
                background: Rectangle { radius: 6; color: Theme.deepAccent }
            }
        }
    }
}
