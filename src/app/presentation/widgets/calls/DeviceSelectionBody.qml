pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The microphone, speaker and camera pickers with the live microphone level. The level is polled
// only while `open`.
ColumnLayout {
    id: body

    property alias provider: pickerModel.provider
    property alias open: pickerModel.open
    readonly property alias model: pickerModel

    spacing: 8

    DevicePickerModel { id: pickerModel }

    Timer {
        interval: 16
        repeat: true
        running: pickerModel.open
        onTriggered: pickerModel.tick()
    }

    component SectionTitle: AppText {
        font.pixelSize: 11
        font.bold: true
        color: Theme.scheme.onSurfaceVariant
    }

    component DeviceDropdown: AbstractButton {
        id: dropdown
        property var devices: []
        property string closedLabel
        signal chosen(string deviceId)

        Layout.fillWidth: true
        implicitHeight: 40
        background: Rectangle { radius: 8; color: "transparent"; border.color: Theme.scheme.outline }
        contentItem: RowLayout {
            AppText {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                text: dropdown.closedLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            MaterialIcon { Layout.rightMargin: 8; name: "arrow_drop_down" }
        }
        onClicked: menu.popup(0, -8)

        AppMenu {
            id: menu
            width: Math.max(288, dropdown.width)
            AppMenuItem {
                text: "Устройства не найдены"
                enabled: false
                visible: dropdown.devices.length === 0
                height: visible ? implicitHeight : 0
            }
            Instantiator {
                model: dropdown.devices
                delegate: MenuItem {
                    id: deviceItem
                    required property var modelData
                    objectName: "device_" + modelData.deviceId
                    height: 36
                    leftPadding: 12
                    rightPadding: 12
                    // Device names come from the system: plain text, never markup.
                    contentItem: RowLayout {
                        spacing: 8
                        MaterialIcon {
                            name: "check"
                            color: Theme.accent
                            opacity: deviceItem.modelData.selected ? 1 : 0
                        }
                        Text {
                            Layout.fillWidth: true
                            text: deviceItem.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            font.bold: deviceItem.modelData.selected
                            color: Theme.scheme.onSurface
                        }
                    }
                    background: Rectangle { color: deviceItem.highlighted ? Theme.hoverOverlay : "transparent" }
                }
                onObjectAdded: (index, object) => {
                    menu.insertItem(index + 1, object)
                    object.triggered.connect(() => dropdown.chosen(object.modelData.deviceId))
                }
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }

    SectionTitle { text: "МИКРОФОН" }
    DeviceDropdown {
        objectName: "microphonePicker"
        devices: pickerModel.microphones
        closedLabel: pickerModel.microphoneLabel
        onChosen: deviceId => pickerModel.chooseMicrophone(deviceId)
    }
    Item {
        objectName: "audioLevelBar"
        Layout.fillWidth: true
        implicitHeight: 6
        Rectangle { anchors.fill: parent; radius: 3; color: Theme.scheme.surfaceContainerHighest }
        Rectangle {
            objectName: "audioLevelFill"
            height: parent.height
            radius: 3
            width: parent.width * pickerModel.displayLevel
            visible: pickerModel.displayLevel > 0
            color: pickerModel.levelColour
        }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.scheme.outlineVariant }
    SectionTitle { text: "ДИНАМИК" }
    DeviceDropdown {
        objectName: "speakerPicker"
        devices: pickerModel.speakers
        closedLabel: pickerModel.speakerLabel
        onChosen: deviceId => pickerModel.chooseSpeaker(deviceId)
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.scheme.outlineVariant }
    SectionTitle { text: "КАМЕРА" }
    // The cameras are listed and the selected one marked; stepping to another camera is the
    // controls' switch button.
    DeviceDropdown {
        objectName: "cameraPicker"
        devices: pickerModel.cameras
        closedLabel: pickerModel.cameraLabel
    }
}
