import QtQuick
import Vintorra

// A person's avatar with the green dot over its lower right corner while they are online; a call
// guest takes the amber guest form. With `followsPresence` the dot follows the presence holder
// (asked for by whoever lists the people), else `online` says.
Item {
    id: root

    property string url: ""
    property string name: ""
    property string seedId: ""
    property real size: 40
    property bool guest: false
    property bool online: false
    property bool followsPresence: false
    readonly property bool shownOnline: followsPresence ? presenceOnline : online
    property bool presenceOnline: false

    function refreshPresence() {
        // Without the presence area the singleton is an empty stand-in.
        const presence = PresenceProvider
        presenceOnline = seedId.length > 0 && !!presence && typeof presence.isOnline === "function" && presence.isOnline(seedId)
    }

    width: size
    height: size
    onSeedIdChanged: refreshPresence()
    Component.onCompleted: refreshPresence()

    // Any change re-reads this one person: a cache lookup, and the dot only redraws when it flips.
    Connections {
        target: root.followsPresence ? PresenceProvider : null
        function onPresencesChanged() { root.refreshPresence() }
    }

    UserAvatar {
        objectName: root.guest ? "guestAvatar" : "userAvatar"
        anchors.fill: parent
        size: root.size
        url: root.url
        name: root.guest ? "" : root.name
        seedId: root.seedId
        iconName: root.guest ? "person_outline" : ""
        backgroundColor: root.guest ? Qt.alpha(Theme.warning, 0.15) : "transparent"
        foregroundColor: root.guest ? Theme.warning : "transparent"
    }
    OnlineStatusIndicator {
        objectName: "onlineDot"
        visible: root.shownOnline
        diameter: Math.max(10, Math.min(16, root.size * 0.35))
        x: root.size - width + 1
        y: root.size - height + 1
        ringColor: Theme.scheme.surface
    }
}
