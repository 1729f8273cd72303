import QtQuick
import QtQuick.Layouts
import Vintorra

// First in a command form's body: a command cannot carry the files or memes waiting to be sent.
RowLayout {
    id: warning

    property bool shown: false

    objectName: "command-attachment-warning"
    visible: shown
    Layout.fillWidth: true
    spacing: 8
    MaterialIcon {
        name: "info_outline"
        size: 18
        color: Theme.scheme.error
    }
    AppText {
        Layout.fillWidth: true
        text: "Команды нельзя отправлять с вложениями"
        textStyle: Theme.bodyMedium
        fallbackColor: Theme.scheme.error
        color: Theme.scheme.error
        wrapMode: Text.Wrap
    }
}
