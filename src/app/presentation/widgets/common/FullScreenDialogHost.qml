import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The window's full-screen layer: shows the screen `FullScreen.show` asks for over everything (a
// modal layer, so nothing beneath takes a click, a wheel turn or a shortcut), fading it in with an
// ease-out over 120 ms and out with an ease-in. Taps on the transparent barrier do not close it: the
// screen closes itself through `FullScreen.close()`. The window's notices raised while a screen is
// shown show above it; one raised before stays beneath, in the window, covered like the rest.
Popup {
    id: host
    objectName: "fullScreenHost"

    readonly property Item screenItem: loader.item as Item
    property int fadeDuration: 120
    // What the shown screen covers (the window's content), disabled while a screen is shown. Qt 6.4
    // still hands a press to the pointer handlers of items beneath a modal popup once the popup's own
    // took it: the timeline beneath took the keyboard on each tap and, being a Flickable, stole every
    // vertical drag from the screen. A disabled item takes no pointer at all.
    property Item covers: null
    Binding {
        target: host.covers
        property: "enabled"
        value: false
        when: host.visible && host.covers !== null
        restoreMode: Binding.RestoreBindingOrValue
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: null

    // No fade at all without a duration (tests), so nothing waits for an animation tick.
    enter: host.fadeDuration > 0 ? fadeIn : null
    exit: host.fadeDuration > 0 ? fadeOut : null
    Transition {
        id: fadeIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: host.fadeDuration; easing.type: Easing.OutQuad }
    }
    Transition {
        id: fadeOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: host.fadeDuration; easing.type: Easing.InQuad }
    }

    // Whether the shown screen is on its way out (a `show` during the fade-out keeps it).
    property bool closing: false
    // What had the keyboard before the first screen came: it gets it back when the last one goes.
    property Item previousFocus: null

    // Gone from view: the screen goes with it, the keyboard goes back, and whoever waited hears so.
    onClosed: {
        if (!host.closing) {
            // A new screen arrived while the old one faded out.
            host.open()
            return
        }
        host.closing = false
        loader.setSource("")
        const focusItem = host.previousFocus
        host.previousFocus = null
        if (focusItem) focusItem.forceActiveFocus()
        FullScreen.markClosed()
    }

    // At the next turn of the event loop, when the opening tap has been delivered to everything.
    Timer {
        id: refocus
        interval: 0
        onTriggered: host.focusScreen()
    }
    function focusScreen() {
        const shown = loader.item as Item
        if (shown && host.visible && !host.closing) shown.forceActiveFocus()
    }

    Connections {
        target: FullScreen
        function onShowRequested(screen, properties) {
            if (!host.visible && host.parent) host.previousFocus = host.parent.Window.activeFocusItem
            notices.hidesUpTo = SnackBar.serial
            host.closing = false
            loader.setSource(screen, properties)
            host.open()
            host.focusScreen()
            // The tap that opened the screen is still being delivered: a handler beneath that acts on
            // the same tap (the timeline takes the keyboard on any tap) would leave the screen deaf.
            refocus.restart()
        }
        function onCloseRequested() {
            host.closing = true
            host.close()
        }
    }

    Loader {
        id: loader
        objectName: "fullScreenContent"
        anchors.fill: parent
        focus: true
    }
    SnackBarHost {
        id: notices
        objectName: "fullScreenNotices"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
