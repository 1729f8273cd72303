pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// How long the current space stays muted; a choice mutes it and closes the dialog.
Dialog {
    id: muteDialog
    objectName: "spaceMuteDialog"

    property SpaceSelectorViewModel vm

    title: "Отключить уведомления на..."
    modal: true
    anchors.centerIn: parent
    standardButtons: Dialog.Cancel

    ColumnLayout {
        spacing: 0
        Repeater {
            model: muteDialog.vm ? muteDialog.vm.muteDurations : []
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "spaceMuteChoice_" + index
                Layout.fillWidth: true
                text: modelData.label
                onClicked: {
                    muteDialog.close()
                    muteDialog.vm.muteCurrent(modelData.seconds)
                }
            }
        }
    }
}
