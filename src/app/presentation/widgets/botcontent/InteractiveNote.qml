import QtQuick
import Vintorra

// A note under a bot message: the bot's short answer in muted grey, an error in red.
Rectangle {
    id: note

    property string noteText: ""
    property bool isError: false
    property real maxWidth: 480

    width: Math.min(480, maxWidth, noteLabel.implicitWidth + 3 + 16)
    height: noteLabel.implicitHeight + 12
    radius: 4
    color: note.isError ? Qt.alpha(Theme.danger, 0.08) : Qt.alpha(Theme.grey, 0.10)

    Rectangle {
        width: 3
        height: note.height
        color: note.isError ? Theme.danger : Theme.appColors.mutedText
    }
    Text {
        id: noteLabel
        objectName: "interactiveNoteText"
        x: 11
        y: 6
        width: Math.min(implicitWidth, 480 - 3 - 16, note.maxWidth - 3 - 16)
        textFormat: Text.PlainText
        text: note.noteText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: note.isError ? Theme.danger : Theme.appColors.mutedText
    }
}
