import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The frame of a built-in command form: the grab bar (as a bottom sheet only), the header with the
// form's sign, title and close button, the body scrolling between two dividers, and "Отмена" /
// "Создать". "Создать" is the only way to submit and is enabled only while the form allows it (not
// with attachments).
Item {
    id: shell

    property string title
    property string iconName
    // Shown as a bottom sheet (a narrow window) rather than a dialog.
    property bool sheet: false
    // The form's state holder, which "Создать" submits.
    property SlashCommandFormModel form: null
    default property alias body: bodyColumn.data
    // The width the body's rows take.
    readonly property real bodyWidth: bodyColumn.width

    signal closeRequested()

    implicitWidth: 520
    // The body adds its whole height; the window limits it (then it scrolls).
    implicitHeight: column.implicitHeight + bodyColumn.implicitHeight + 32

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "command-form-grab-bar"
            visible: shell.sheet
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            implicitWidth: 32
            implicitHeight: 4
            radius: 2
            color: Theme.scheme.outlineVariant
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 10
            MaterialIcon {
                name: shell.iconName
                size: 20
                color: Theme.scheme.primary
            }
            AppText {
                objectName: "command-form-title"
                Layout.fillWidth: true
                text: shell.title
                textStyle: Theme.labelLarge
                font.pixelSize: Theme.sp(16)
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "command-form-close"
                iconName: "close"
                tip: "Закрыть"
                onClicked: shell.closeRequested()
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.scheme.outlineVariant }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: 0
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            // A plain column: fields whose natural width follows their width would make a layout
            // lay itself out again and again.
            Column {
                id: bodyColumn
                x: 16
                y: 16
                width: flick.width - 32
                spacing: 12
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.scheme.outlineVariant }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                id: cancel
                objectName: "command-form-cancel"
                text: "Отмена"
                flat: true
                onClicked: shell.closeRequested()
                contentItem: Text {
                    text: cancel.text
                    font: cancel.font
                    color: Theme.scheme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Button {
                id: submit
                objectName: "command-form-submit"
                text: "Создать"
                enabled: shell.form !== null && shell.form.canSubmit
                onClicked: shell.form.submit()
                contentItem: Text {
                    text: submit.text
                    font: submit.font
                    color: submit.enabled ? Theme.onAccent : Theme.scheme.onSurfaceVariant
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 96
                    implicitHeight: 36
                    radius: 8
                    color: submit.enabled ? (submit.down ? Theme.accent : Theme.deepAccent) : Theme.appColors.secondaryBackground
                    FocusRing { shown: submit.visualFocus; radius: 8 }
                }
            }
        }
    }
}
