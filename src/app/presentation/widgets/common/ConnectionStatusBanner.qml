import QtQuick
import Vintorra

// The thin connection strip across the top of the main screen: "Подключение..." once a reconnect
// has lasted 1.5 s, a short "Подключено" when it succeeds, "Ошибка подключения" with "Повторить"
// when the connection manager has given up; no height at all while everything is well. Every rule
// lives in ConnectionStatusProvider; this only binds to it. Each kind is its own strip, named by
// the holder's banner id, so a change of kind cross-fades and the height follows from the top.
Item {
    id: banner
    objectName: "connectionBanner"

    readonly property bool shown: ConnectionStatusProvider.bannerVisible
    readonly property int stripHeight: 28
    // Off where every state must be reached at once (the view tests).
    property bool animated: true

    implicitHeight: shown ? stripHeight : 0
    height: implicitHeight
    clip: true
    Behavior on implicitHeight { enabled: banner.animated; NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    // Stands for the hidden state: a distinct view of no height.
    Item {
        objectName: "connection_banner_hidden"
        readonly property bool current: ConnectionStatusProvider.bannerKind === "hidden"
        width: banner.width
        height: 0
    }

    // A strip reaches nothing outside itself: its size and animation switch come from where it is
    // placed.
    component Strip: Rectangle {
        id: strip
        required property string kind
        property bool animated: true
        property string iconName: ""
        property bool spinning: false
        property string actionText: ""

        readonly property bool current: ConnectionStatusProvider.bannerKind === kind
        // What the strip shows is what the holder said while the strip was current, so the one
        // fading out keeps its text and colour.
        property string text: ""
        property color baseColor: "transparent"
        Binding {
            target: strip
            property: "text"
            when: strip.current
            value: ConnectionStatusProvider.bannerText
            restoreMode: Binding.RestoreNone
        }
        Binding {
            target: strip
            property: "baseColor"
            when: strip.current
            value: ConnectionStatusProvider.bannerColor
            restoreMode: Binding.RestoreNone
        }

        objectName: "connection_banner_" + kind
        color: Qt.alpha(baseColor, 0.9)
        opacity: current ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { enabled: strip.animated; NumberAnimation { duration: 300 } }

        Row {
            anchors.centerIn: parent
            spacing: 6

            MaterialIcon {
                id: mark
                anchors.verticalCenter: parent.verticalCenter
                name: strip.iconName
                size: 14
                color: Theme.onAccent
                RotationAnimator on rotation {
                    running: strip.spinning && strip.visible
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: strip.text
                color: Theme.onAccent
                font.pixelSize: Theme.sp(12)
            }
            Item {
                // 12 between the text and the action.
                visible: strip.actionText.length > 0
                width: 6
                height: 1
            }
            Text {
                objectName: strip.actionText.length > 0 ? "connectionBannerRetry" : ""
                anchors.verticalCenter: parent.verticalCenter
                visible: strip.actionText.length > 0
                text: strip.actionText
                color: Theme.onAccent
                font.pixelSize: Theme.sp(12)
                font.underline: true
                TapHandler {
                    enabled: strip.current
                    onTapped: ConnectionStatusProvider.retry()
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }

    Strip { kind: "ok"; iconName: "check"; width: banner.width; height: banner.stripHeight; animated: banner.animated }
    Strip {
        kind: "error"
        iconName: "wifi_off"
        actionText: "Повторить"
        width: banner.width
        height: banner.stripHeight
        animated: banner.animated
    }
    Strip {
        kind: "reconnecting"
        iconName: "autorenew"
        spinning: true
        width: banner.width
        height: banner.stripHeight
        animated: banner.animated
    }
}
