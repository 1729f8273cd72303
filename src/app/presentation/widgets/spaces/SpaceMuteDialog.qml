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
    width: Math.min(320, parent.width - 32)
    // The choices' own inset puts their text on the title's line.
    topPadding: 12
    leftPadding: 8
    rightPadding: 8
    bottomPadding: 0
    background: Rectangle { radius: 12; color: Theme.scheme.surface }
    header: AppText { text: muteDialog.title; textStyle: Theme.displaySmall; padding: 20; bottomPadding: 0 }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
        Repeater {
            model: muteDialog.vm ? muteDialog.vm.muteDurations : []
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "spaceMuteChoice_" + index
                Layout.fillWidth: true
                leftPadding: 12
                rightPadding: 12
                font.pixelSize: 14
                text: modelData.label
                onClicked: {
                    muteDialog.close()
                    muteDialog.vm.muteCurrent(modelData.seconds)
                }
            }
        }
    }

    footer: AppDialogButtonBox {
        background: null
        Button {
            text: "Отмена"
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
    }
}
