import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vintorra

// The member profile as a sheet from the bottom of the window, for windows without room for the
// right-hand panel: 0.6 of the window's height, over a dimmed window. It shows while `shown` is set
// and the profile holder has a profile; closing it (Escape, a tap outside, the close button)
// closes the holder's profile.
Popup {
    id: sheet

    property bool shown: false
    property bool withActions: true
    readonly property MemberProfileProvider holder: MemberProfileProvider
    readonly property bool wanted: shown && holder !== null && holder.hasProfile

    // Opens or closes to match `wanted` when told, not from a handler of `wanted` itself: closing
    // writes `shown`, which `wanted` reads.
    function follow() {
        // Read afresh: `wanted` may not have caught up with the change that called here.
        const want = sheet.shown && sheet.holder !== null && sheet.holder.hasProfile
        if (want && !sheet.visible) sheet.open()
        else if (!want && sheet.visible) sheet.close()
    }
    onShownChanged: follow()
    Connections {
        target: sheet.holder
        function onChanged() { sheet.follow() }
    }

    // Opens a tapped person's profile as the window's width allows: "rightPanel", "bottomSheet",
    // "guestSheet" or "" (nothing; also without the profile area).
    function openFor(userId: string, username: string, displayName: string, avatarUrl: string, windowWidth: real): string {
        if (sheet.holder === null) return ""
        const opener = openerComponent.createObject(sheet, { windowWidth: windowWidth }) as MemberProfileOpenerViewModel
        const shownAs = opener.openUserProfile(userId, username, displayName, avatarUrl)
        opener.destroy()
        return shownAs
    }

    Component {
        id: openerComponent
        MemberProfileOpenerViewModel {}
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? parent.width : 0
    height: parent ? Math.round(parent.height * 0.6) : 0
    x: 0
    y: parent ? parent.height - height : 0
    onClosed: {
        shown = false
        if (holder !== null && holder.hasProfile) holder.closeProfile()
    }

    background: Rectangle { color: Theme.scheme.surface; radius: 12 }
    contentItem: Loader {
        active: sheet.visible
        source: sheet.holder !== null && Object(sheet.holder.profile).isGuest === true ? "GuestProfileView.qml" : "MemberProfileView.qml"
        onLoaded: {
            const memberView = item as MemberProfileView
            if (memberView) memberView.withActions = sheet.withActions
        }
    }
}
