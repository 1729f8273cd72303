import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The sounds panel as a modal dialog over the whole window. Closing it changes nothing in the soundboard: what plays goes on,
// and the holder stays with the call.
Popup {
    id: dialog

    property SoundboardProvider provider: null

    objectName: "soundboardPanelDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 440
    height: 540
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 8; color: Theme.scheme.surface }

    contentItem: SoundboardPanel {
        provider: dialog.provider
        onCloseRequested: dialog.close()
    }
}
