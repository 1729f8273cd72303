import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// The save button shared by file cards, audio cards and the video player: a download arrow, a
// spinner while the copy is made, then the folder icon that shows the saved copy.
Item {
    id: root

    required property AttachmentSaver saver
    property color iconColor: Theme.scheme.onSurfaceVariant
    property color hoverColor: Theme.appColors.accentBackground
    property int iconSize: 18

    implicitWidth: 28
    implicitHeight: 28

    IconButton {
        objectName: "saveButton"
        anchors.fill: parent
        visible: !root.saver.downloading
        enabled: root.saver.savedPath !== "" || root.saver.canSave
        opacity: enabled ? 1 : 0.4
        iconName: root.saver.savedPath !== "" ? "folder_open" : "download"
        iconColor: root.iconColor
        hoverColor: root.hoverColor
        iconSize: root.iconSize
        tip: root.saver.savedPath !== "" ? "Показать в папке" : "Скачать"
        onClicked: root.saver.savedPath !== "" ? root.saver.reveal() : root.saver.save()
    }
    BusySpinner {
        anchors.centerIn: parent
        width: 16
        height: 16
        padding: 0
        visible: root.saver.downloading
        running: visible
        palette.dark: root.iconColor
    }
}
