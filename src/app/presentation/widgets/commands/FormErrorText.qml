import QtQuick
import QtQuick.Layouts
import Vintorra

// Last in a command form's body: why the form could not be submitted.
AppText {
    property string error

    objectName: "command-form-error"
    visible: error.length > 0
    Layout.fillWidth: true
    text: error
    textFormat: Text.PlainText
    textStyle: Theme.bodyMedium
    fallbackColor: Theme.scheme.error
    color: Theme.scheme.error
    wrapMode: Text.Wrap
}
