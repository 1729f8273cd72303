import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// Asks before a new call takes the user out of the call or voice channel they are in. `ask` runs
// the call at once when there is nothing to leave; otherwise only after the confirm button. Cancel,
// Escape and a click outside start nothing.
Dialog {
    id: dialog
    padding: 20

    property var pending: null

    function ask(start) {
        if (!switchModel.mustAsk) {
            start()
            return
        }
        dialog.pending = start
        dialog.open()
    }

    objectName: "mediaSwitchConfirmation"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, parent ? parent.width - 32 : 400)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: dialog.pending = null
    background: Rectangle { radius: 12; color: Theme.components.dialogBackground }
    header: AppText {
        objectName: "mediaSwitchTitle"
        text: switchModel.title
        textStyle: Theme.labelLarge
        padding: 20
        bottomPadding: 0
    }
    contentItem: AppText {
        objectName: "mediaSwitchMessage"
        text: switchModel.message
        wrapMode: Text.Wrap
    }
    footer: AppDialogButtonBox {
        background: null
        Button {
            objectName: "mediaSwitchCancel"
            flat: true
            text: "Отмена"
            onClicked: dialog.close()
        }
        Button {
            objectName: "mediaSwitchConfirm"
            text: switchModel.confirmText
            highlighted: true
            onClicked: {
                const start = dialog.pending
                dialog.close()
                if (start) start()
            }
        }
    }

    MediaSwitchModel { id: switchModel }
}
