import QtQuick
import Vintorra

// Wraps a view and, while it is on screen, shows the answers only the user sees (a command answered
// privately, a poll vote that failed) as notices at the bottom of the window. The content is shown
// unchanged.
Item {
    id: listener

    default property alias content: slot.data

    EphemeralCommandListenerState {}

    Item {
        id: slot
        anchors.fill: parent
    }
}
