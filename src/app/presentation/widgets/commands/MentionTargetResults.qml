pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vintorra

// The members the reminder form's search found: a small ring while it searches, else a bordered
// list of at most five, each with its name and "@name"; a click picks one.
ColumnLayout {
    id: results

    property bool searching: false
    // {id, displayName, mentionName}
    property var rows: []

    signal picked(int index)

    spacing: 0

    Item {
        objectName: "remind-member-searching"
        visible: results.searching
        Layout.fillWidth: true
        implicitHeight: 36
        BusySpinner {
            anchors.centerIn: parent
            width: 20
            height: 20
            running: parent.visible
        }
    }

    Rectangle {
        objectName: "remind-member-results"
        visible: !results.searching && results.rows.length > 0
        Layout.fillWidth: true
        implicitHeight: list.implicitHeight + 2
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Theme.scheme.outlineVariant

        Column {
            id: list
            x: 1
            y: 1
            width: parent.width - 2
            Repeater {
                model: results.rows
                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property var modelData
                    objectName: "remind-member-" + row.index
                    width: list.width
                    height: 48
                    onClicked: results.picked(row.index)
                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon {
                            name: "person_outline"
                            size: 20
                            color: Theme.scheme.onSurfaceVariant
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.displayName
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.sp(14)
                                color: Theme.scheme.onSurface
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.mentionName
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.sp(12)
                                color: Theme.scheme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }
}
