pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic

// The busy indicator every view uses: a ring of dots, turning only while the indicator runs and is
// visible, shown and gone at once. The style's own wheel fades out with an animator, and an
// animator started on an item that is hidden or scrolled out of view never gets the frame that ends
// it: it kept the animation driver waking the program sixty times a second with nothing changing.
BusyIndicator {
    id: control

    contentItem: Item {
        objectName: "spinnerWheel"
        implicitWidth: 48
        implicitHeight: 48
        opacity: control.running ? 1 : 0

        // The dots exist only while the wheel turns: most spinners wait hidden, and a screen holds
        // a dozen of them.
        Repeater {
            model: control.running ? 8 : 0
            Rectangle {
                required property int index
                readonly property real across: Math.min(control.width - control.leftPadding - control.rightPadding,
                                                        control.height - control.topPadding - control.bottomPadding)
                readonly property real size: Math.max(3, across / 7)
                readonly property real reach: across / 2 - size / 2
                readonly property real middleX: (control.width - control.leftPadding - control.rightPadding) / 2
                readonly property real middleY: (control.height - control.topPadding - control.bottomPadding) / 2
                width: size
                height: size
                radius: size / 2
                color: control.palette.dark
                opacity: 0.25 + 0.75 * index / 7
                x: middleX - size / 2 + reach * Math.cos(2 * Math.PI * index / 8)
                y: middleY - size / 2 + reach * Math.sin(2 * Math.PI * index / 8)
            }
        }

        RotationAnimator on rotation {
            objectName: "spinnerTurn"
            running: control.running && control.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
