import QtQuick
import Vintorra

// A space's picture in a circle, or its initial on the colour its seed picks while there is no
// picture, while it loads and when it fails. Leave `spaceId` undefined for a space that does not
// exist yet (the create page, an invite preview): the colour then follows `name`.
Item {
    id: root

    property var spaceId: undefined
    property var spaceName: undefined
    property var name: undefined
    property string imageUrl: ""
    property string avatarUrl: ""
    property string avatarLarge: ""
    property string avatarMedium: ""
    property string avatarSmall: ""
    property real size: 22
    property bool dark: Theme.dark

    readonly property string seed: SpaceAvatarLogic.seedFor(spaceId, name, spaceName)
    readonly property string resolvedUrl: SpaceAvatarLogic.urlFor(imageUrl, avatarLarge, avatarMedium, avatarSmall,
                                                                   avatarUrl, size)
    readonly property bool showsPicture: picture.ready

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !root.showsPicture
        color: SpaceAvatarLogic.color(root.seed, root.dark)

        Text {
            anchors.centerIn: parent
            text: SpaceAvatarLogic.initialOf(root.name, root.spaceName)
            color: Theme.onAccent
            font.pixelSize: Math.max(1, root.size * 0.45)
            font.weight: Font.DemiBold
        }
    }

    RoundPicture {
        id: picture
        objectName: "spaceAvatarPicture"
        anchors.fill: parent
        size: root.size
        // Through the picture cache, like user avatars: it downloads only http(s) addresses, so an
        // address from the service can never make the client read a local file.
        address: root.resolvedUrl
    }
}
