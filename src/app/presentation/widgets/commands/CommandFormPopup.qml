pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// Shows one built-in command form: a dialog at most 520 wide with 24 around it when the window is
// 600 wide or more, else a sheet from the bottom edge with rounded top corners. The form is made
// when shown and dropped when closed (a pending member search goes with it); a completed form is
// handed on before the popup closes.
Popup {
    id: popup
    objectName: "commandFormPopup"

    // The form's state holder while one is shown.
    readonly property CommandFormShell shown: loader.item as CommandFormShell
    readonly property SlashCommandFormModel form: popup.shown ? popup.shown.form : null
    readonly property bool sheet: parent ? parent.width < 600 : false
    readonly property real margin: popup.sheet ? 0 : 24

    signal completed(SlashCommandFormModel form)

    // `kind` "poll" or "remind"; `properties` go to the form's view (hasAttachments, spaceId, messages).
    function showForm(kind: string, properties: var) {
        loader.setSource(kind === "remind" ? "RemindCommandForm.qml" : "PollCommandForm.qml", properties)
        popup.open()
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? (popup.sheet ? parent.width : Math.min(520, parent.width - 2 * popup.margin)) : 520
    height: parent ? Math.min(popup.shown ? popup.shown.implicitHeight : 0, parent.height - 2 * popup.margin) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (popup.sheet ? parent.height - height : (parent.height - height) / 2) : 0

    background: Rectangle {
        color: Theme.scheme.surface
        radius: 12
        // A sheet's bottom corners stand on the window's edge: square.
        Rectangle {
            visible: popup.sheet
            anchors.bottom: parent.bottom
            width: parent.width
            height: 12
            color: parent.color
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
    }
    Binding {
        when: popup.shown !== null
        target: popup.shown
        property: "sheet"
        value: popup.sheet
    }
    Connections {
        target: popup.shown
        function onCloseRequested() { popup.close() }
    }
    Connections {
        target: popup.form
        function onCompleted() {
            const form = popup.form
            popup.completed(form)
            popup.close()
        }
    }

    onClosed: loader.source = ""
}
