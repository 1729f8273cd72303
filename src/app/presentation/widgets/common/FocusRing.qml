import QtQuick
import Vintorra

// The ring of a control that holds the keyboard focus after Tab (`shown` bound to its
// `visualFocus`): the keyboard user sees where Space or Enter will act. Placed in the control's
// background, it is drawn just outside the control's shape; `inset` draws it just inside instead,
// for rows whose list clips its edges.
Rectangle {
    property bool shown: false
    property bool inset: false

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: inset ? 1 : -3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
