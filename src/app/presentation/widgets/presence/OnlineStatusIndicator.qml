import QtQuick

// The green dot on the avatar of a user who is online; shown only for online users.
Rectangle {
    id: indicator

    property real diameter: 12
    // The page background, so the dot stands apart from the avatar under it.
    property color ringColor: palette.window

    width: diameter
    height: diameter
    radius: diameter / 2
    color: "#43B581"
    border.width: 2
    border.color: ringColor
}
