pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// A webhook tab around its list: the holder's loading, error and empty states, the cards, and the
// floating create button. A failure over a loaded list shows above the cards instead of hiding them.
Item {
    id: frame

    required property var holder
    property string prefix
    property string emptyIcon
    property string emptyTitle
    property string emptyText
    property string fabText
    property alias model: list.model
    property alias delegate: list.delegate
    readonly property string state_: frame.holder.listState
    readonly property real cardWidth: list.width - 32

    signal createRequested()
    signal retryRequested()

    BusySpinner {
        objectName: frame.prefix + "Loading"
        anchors.centerIn: parent
        visible: frame.state_ === "loading"
        running: visible
    }

    ColumnLayout {
        objectName: frame.prefix + "Error"
        anchors.centerIn: parent
        visible: frame.state_ === "error"
        spacing: 8
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "error_outline"; size: 40; color: Theme.danger }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: frame.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: frame.holder.error
        }
        Button { Layout.alignment: Qt.AlignHCenter; flat: true; text: "Повторить"; onClicked: frame.retryRequested() }
    }

    ColumnLayout {
        objectName: frame.prefix + "Empty"
        anchors.centerIn: parent
        visible: frame.state_ === "empty"
        spacing: 12
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: frame.emptyIcon; size: 64; color: Theme.scheme.onSurfaceVariant }
        AppText { Layout.alignment: Qt.AlignHCenter; textStyle: Theme.displaySmall; text: frame.emptyTitle }
        AppText {
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.bodyMedium
            text: frame.emptyText
        }
        AuthButton {
            objectName: frame.prefix + "CreateEmpty"
            Layout.alignment: Qt.AlignHCenter
            iconName: "add"
            text: "Создать webhook"
            onClicked: frame.createRequested()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: frame.state_ === "list"
        spacing: 0
        ErrorMessageBanner {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 0
            visible: frame.holder.hasError
            message: frame.holder.error
        }
        ListView {
            id: list
            objectName: frame.prefix + "List"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftMargin: 16
            rightMargin: 16
            topMargin: 16
            bottomMargin: 80
            spacing: 8
            clip: true
        }
    }

    AbstractButton {
        objectName: frame.prefix + "Fab"
        visible: frame.state_ === "list"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitHeight: 48
        implicitWidth: fabRow.implicitWidth + 32
        background: Rectangle { radius: 16; color: Theme.accent }
        RowLayout {
            id: fabRow
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon { name: "add"; color: Theme.onAccent }
            AppText { textStyle: Theme.labelLarge; fallbackColor: Theme.onAccent; text: frame.fabText }
        }
        onClicked: frame.createRequested()
    }
}
