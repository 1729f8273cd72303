pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The form a bot asked the reader to fill in. Its rules (which fields, what holds a submission back,
// what is sent) live in `InteractiveModalForm`; this dialog draws the fields and hands edits on.
// A form whose schema cannot be read only says so and offers to close.
Dialog {
    id: dialog
    padding: 20

    property InteractiveModalForm form: null
    readonly property bool usable: dialog.form !== null && dialog.form.usable
    readonly property bool busy: dialog.form !== null && dialog.form.submitting

    objectName: "interactiveModalDialog"
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 32 : 460)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    modal: true
    // Only the dialog's own actions end it while a submission runs.
    closePolicy: dialog.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: dialog.usable ? dialog.form.title : "Форма устарела"
    background: Rectangle { radius: 12; color: Theme.scheme.surface }
    header: AppText {
        objectName: "interactiveModalTitle"
        text: dialog.title
        textFormat: Text.PlainText
        textStyle: Theme.labelLarge
        wrapMode: Text.Wrap
        padding: 20
        bottomPadding: 0
    }

    // No ids inside: the dialog's parts are built when it first shows.
    contentItem: Flickable {
        implicitWidth: 420
        implicitHeight: Math.min(contentHeight, 480)
        contentHeight: contentItem.childrenRect.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            width: parent.width
            spacing: 12

            AppText {
                objectName: "interactiveModalOutdated"
                visible: !dialog.usable
                width: parent.width
                text: "Свяжитесь с автором бота."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }

            Repeater {
                model: dialog.usable ? dialog.form : null
                delegate: InteractiveModalField {
                    form: dialog.form
                    busy: dialog.busy
                }
            }

            AppText {
                objectName: "interactiveModalError"
                visible: dialog.usable && dialog.form.error.length > 0
                width: parent.width
                text: dialog.usable ? dialog.form.error : ""
                textFormat: Text.PlainText
                textStyle: Theme.bodySmall
                color: Theme.danger
                wrapMode: Text.Wrap
            }
        }
    }

    footer: AppDialogButtonBox {
        background: null
        Button {
            objectName: "interactiveModalCancel"
            text: dialog.usable ? dialog.form.cancelLabel : "Закрыть"
            enabled: !dialog.busy
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
        Button {
            id: submitButton
            objectName: "interactiveModalSubmit"
            visible: dialog.usable
            enabled: !dialog.busy
            text: dialog.usable ? dialog.form.submitLabel : ""
            // Pressing it submits; the dialog closes only when the bot takes the values.
            onClicked: dialog.form.sendForm()
            contentItem: Item {
                // From the label's own size (the first child): the children are centred in this
                // item, so its children's rectangle would depend on its own size. An id would make
                // the deferred content item immediate.
                implicitWidth: Math.max(children[0].implicitWidth, 16)
                implicitHeight: Math.max(children[0].implicitHeight, 16)
                Text {
                    anchors.centerIn: parent
                    visible: !dialog.busy
                    text: submitButton.text
                    textFormat: Text.PlainText
                    color: Theme.onAccent
                    font.pixelSize: 14
                }
                BusySpinner {
                    objectName: "interactiveModalSpinner"
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    running: dialog.busy
                    visible: dialog.busy
                }
            }
            background: Rectangle { radius: 6; color: Theme.deepAccent; opacity: submitButton.enabled ? 1 : 0.5 }
        }
    }

    Connections {
        target: dialog.form
        function onAccepted() { dialog.close() }
    }
}
