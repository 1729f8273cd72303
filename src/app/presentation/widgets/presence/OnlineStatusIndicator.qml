import QtQuick
import Vintorra

// The green dot on the avatar of a user who is online; shown only for online users.
Rectangle {
    id: indicator

    property real diameter: 12
    // The page background, so the dot stands apart from the avatar under it.
    property color ringColor: palette.window

    width: diameter
    height: diameter
    radius: diameter / 2
    color: Theme.online
    border.width: 2
    border.color: ringColor
}
