import QtQuick
import Vintorra

// The profile the member profile holder shows when it is a call guest's: a guest has no account and
// no member profile, so the guest panel stands in, with the name and picture the holder was given.
// Outside the current call there is no time in the call, no moderation and no room.
GuestProfilePanel {
    id: view
    objectName: "guestProfilePanel"

    readonly property MemberProfileProvider holder: MemberProfileProvider
    readonly property var shownProfile: holder !== null ? holder.profile : ({})

    userId: shownProfile.userId || ""
    displayName: shownProfile.displayName || ""
    avatarUrl: shownProfile.avatarUrl || ""
    onCloseRequested: if (holder !== null) holder.closeProfile()
}
