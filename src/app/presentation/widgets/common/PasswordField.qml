import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A password field: masked until the eye is pressed (also while the field is disabled).
AuthTextField {
    id: root

    property bool hidden: true

    hint: "Enter your password"
    prefixIcon: "lock"
    echoMode: hidden ? TextInput.Password : TextInput.Normal
    supportingText: ""

    trailing: AbstractButton {
        id: eye
        objectName: "passwordEye"
        width: 32
        height: 32
        // Outside the field's enabled state on purpose: the text can be checked while it is locked.
        enabled: true
        onClicked: root.hidden = !root.hidden
        contentItem: MaterialIcon {
            name: root.hidden ? "visibility" : "visibility_off"
            color: Theme.scheme.onSurfaceVariant
        }
        background: Item { FocusRing { shown: eye.visualFocus; radius: width / 2 } }
    }
}
