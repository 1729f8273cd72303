pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The permission switches by group (rows from the editor's or the member sheet's model): a heading
// in capitals per group, a switch per code. Read-only switches cannot be flipped.
ListView {
    id: list

    property bool readOnly: false
    signal toggled(string code, bool on)

    clip: true
    spacing: 2

    Text {
        anchors.centerIn: parent
        visible: list.count === 0
        text: "Нет доступных прав"
        color: Theme.scheme.onSurfaceVariant
    }

    delegate: Item {
        id: row
        required property bool isGroup
        required property string code
        required property string title
        required property string description
        required property bool on
        width: ListView.view.width
        implicitHeight: isGroup ? 36 : content.implicitHeight + 12

        Text {
            visible: row.isGroup
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            text: row.title
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.scheme.onSurfaceVariant
        }
        RowLayout {
            id: content
            visible: !row.isGroup
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText { text: row.title; Layout.fillWidth: true; wrapMode: Text.WordWrap }
                AppText {
                    visible: row.description.length > 0
                    text: row.description
                    textStyle: Theme.bodySmall
                    fallbackColor: Theme.scheme.onSurfaceVariant
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                }
            }
            AppSwitch {
                objectName: "permission_" + row.code
                checked: row.on
                enabled: !list.readOnly
                onToggled: list.toggled(row.code, checked)
            }
        }
    }
}
