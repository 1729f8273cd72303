import QtQuick
import Vintorra

// The profile the member profile holder shows, in the panel, with its presence dot and, where the
// place offers them, the write and call actions. Closing it closes the holder's profile.
MemberProfilePanel {
    id: view

    property bool withActions: true
    readonly property MemberProfileProvider holder: MemberProfileProvider
    readonly property var shownProfile: holder !== null ? holder.profile : ({})
    readonly property string userId: holder !== null && holder.hasProfile ? (shownProfile.userId || "") : ""

    function refreshPresence() {
        const presence = PresenceProvider
        view.online = view.userId.length > 0 && !!presence && typeof presence.isOnline === "function" && presence.isOnline(view.userId)
    }
    onUserIdChanged: {
        const presence = PresenceProvider
        if (userId.length > 0 && !!presence && typeof presence.requestPresences === "function") presence.requestPresences([userId])
        refreshPresence()
    }
    Component.onCompleted: {
        const presence = PresenceProvider
        if (userId.length > 0 && !!presence && typeof presence.requestPresences === "function") presence.requestPresences([userId])
        refreshPresence()
    }
    Connections {
        target: PresenceProvider
        function onPresencesChanged() { view.refreshPresence() }
    }

    MemberProfileOpenerViewModel { id: actions }

    profile: shownProfile
    isLoading: holder !== null && holder.isLoading
    canWrite: withActions && userId.length > 0 && actions.canWriteToShown()
    canCall: withActions && userId.length > 0 && actions.canCallShown()
    onCloseRequested: if (holder !== null) holder.closeProfile()
    onWriteRequested: actions.writeToShown()
    // A call leaves the call or voice channel the user is in, after asking.
    onCallRequested: switchConfirmation.ask(() => actions.callShown())
    MediaSwitchConfirmation { id: switchConfirmation }
}
