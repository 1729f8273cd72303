import QtQuick
import Vintorra

// A person as a circle: the picture when one is known, else initials on the colour their id (or
// name) chooses. `neutral` shows a plain person icon and never loads a picture.
Item {
    id: root

    property string url: ""
    property string largeUrl: ""
    property string mediumUrl: ""
    property string smallUrl: ""
    property string name: ""
    property string seedId: ""
    property real size: 40
    property color backgroundColor: "transparent"
    property color foregroundColor: "transparent"
    property string iconName: ""
    property bool neutral: false

    readonly property string resolvedUrl: AvatarStyle.urlFor(url, largeUrl, mediumUrl, smallUrl, size)
    readonly property bool hasBackground: backgroundColor.a > 0
    readonly property bool hasForeground: foregroundColor.a > 0

    width: size
    height: size

    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        color: root.hasBackground ? root.backgroundColor
             : root.neutral ? Theme.scheme.surfaceContainerHighest
             : AvatarStyle.seedColor(root.seedId.length > 0 ? root.seedId : root.name, Theme.dark)
        visible: !picture.ready

        MaterialIcon {
            anchors.centerIn: parent
            visible: root.neutral || (root.iconName.length > 0 && root.name.trim().length === 0)
            name: root.iconName.length > 0 ? root.iconName : "person_outline"
            size: Math.round(root.size * 0.55)
            color: root.hasForeground ? root.foregroundColor
                 : root.neutral ? Theme.scheme.onSurfaceVariant : Theme.onAccent
        }
        Text {
            objectName: "avatarInitials"
            anchors.centerIn: parent
            visible: !root.neutral && !(root.iconName.length > 0 && root.name.trim().length === 0)
            text: AvatarStyle.initialsOf(root.name)
            color: root.hasForeground ? root.foregroundColor : Theme.onAccent
            font.pixelSize: Math.max(1, root.size * 0.45)
            font.weight: Font.Medium
        }
    }

    RoundPicture {
        id: picture
        objectName: "userAvatarPicture"
        anchors.fill: parent
        size: root.size
        // Through the network image cache (kept on disk across runs); an address it refuses gives
        // no picture, so the initials stay.
        address: root.neutral ? "" : root.resolvedUrl
    }
}
