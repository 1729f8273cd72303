import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The root view: the application window, its themes and the page stack the Navigator drives.
ApplicationWindow {
    id: window
    x: 10
    y: 10
    width: 1280
    height: 720
    // Shown by the root view once the first page stands in it (see RootView::show).
    visible: false
    title: "Quorvalin"
    color: Theme.components.pageBackground
    font.family: Application.font.family

    palette.window: Theme.components.pageBackground
    palette.windowText: Theme.scheme.onSurface
    palette.base: Theme.components.inputFill
    palette.alternateBase: Theme.appColors.secondaryBackground
    palette.text: Theme.scheme.onSurface
    palette.button: Theme.scheme.surface
    palette.buttonText: Theme.scheme.onSurface
    palette.highlight: Theme.scheme.primary
    palette.highlightedText: Theme.scheme.onPrimary
    palette.placeholderText: Theme.components.inputHint
    palette.toolTipBase: Theme.scheme.inverseSurface
    palette.toolTipText: Theme.scheme.onInverseSurface
    palette.mid: Theme.scheme.outline
    palette.dark: Theme.scheme.onSurfaceVariant
    palette.light: Theme.scheme.surfaceContainerHigh

    // A change of brightness animates every colour over 200 ms.
    NumberAnimation {
        id: themeTransition
        target: Theme
        property: "progress"
        duration: 200
    }
    Connections {
        target: Theme
        function onDarkChanged() {
            themeTransition.stop()
            themeTransition.from = Theme.progress
            themeTransition.to = Theme.dark ? 1 : 0
            themeTransition.start()
        }
    }

    AppPageStack {
        id: pages
        anchors.fill: parent
        noticeRoom: notices.noticeRoom
    }

    // The invite-link join flow covers every page, signed in or not.
    InviteLinkFlowHost {
        anchors.fill: parent
    }

    SnackBarHost {
        id: notices
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clearance: pages.noticeClearance
    }

    // Full-screen media (the image viewer, the video player) over every page.
    FullScreenDialogHost { covers: window.contentItem }
}
